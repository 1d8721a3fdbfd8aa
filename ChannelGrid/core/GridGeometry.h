#pragma once
// Where the cells of the channel grid lie: the position table (column, row; row 0 is the
// bottom row), the default grid built from the channel numbers, and the cell rectangles
// in the owner's client area.

#include <cstdint>
#include <vector>

namespace grid {

struct GridPos {
  int32_t column = -1;
  int32_t row = -1;
  bool IsPlaced() const { return column >= 0 && row >= 0; }
  bool operator==(const GridPos&) const = default;
};

struct CellRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
  bool operator==(const CellRect&) const = default;
};

// Columns and rows of the grid; never 0, so the layout never divides by zero.
struct GridExtent {
  uint32_t columns = 1;
  uint32_t rows = 1;
  bool operator==(const GridExtent&) const = default;
};

// The default grid's columns for `frontEnd` channels: the smallest power of two c with
// frontEnd <= c * c (1 when there is at most one channel); rows as many as it takes to
// place every channel.
GridExtent DefaultExtent(uint32_t frontEnd);

// The default positions: the j-th front-end channel (in channel order) at
// (j mod C, R - j / C - 1), filling the grid row by row from the top-left corner.
// Channels that are not front-end channels get no position.
std::vector<GridPos> DefaultPositions(const std::vector<bool>& frontEnd, const GridExtent& extent);

// 1 + the largest column and row among the placed positions (at least 1 each).
GridExtent ExtentOf(const std::vector<GridPos>& positions);

// The rectangle of the cell at `pos` in a client area of width x height: left and top in
// integer arithmetic, right and bottom truncated from floating point and one pixel in;
// the empty rectangle for a cell without a position.
CellRect LayoutCell(GridPos pos, const GridExtent& extent, uint32_t width, uint32_t height);

}  // namespace grid
