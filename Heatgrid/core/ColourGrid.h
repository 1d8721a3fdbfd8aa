#pragma once
// The colour grid of the rate map: the doubled grid of W x H cells (an electrode in
// column c, row r owns cell (2c + 1, 2r + 1); the cells between electrodes and the
// one-cell border carry interpolated colours), their colour indices, their rectangles in
// the window and the hit test. Row 0 is the bottom row. Every index is checked: a map
// with more places than the grid has never writes outside it.

#include "ChannelGrid/core/GridGeometry.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace heatgrid {

// W = 2 x columns + 1, H = 2 x rows + 1.
struct DoubledSize {
  uint32_t width = 0;
  uint32_t height = 0;
  bool operator==(const DoubledSize&) const = default;
};
DoubledSize DoubledSizeOf(const grid::GridExtent& extent);

class ColourGrid {
 public:
  // A new value table of W x H entries, all 0.
  void SetGridSize(DoubledSize size);
  DoubledSize Size() const { return size_; }
  // A grid too small to interpolate (fewer than 3 cells either way) is neither
  // interpolated nor drawn.
  bool Drawable() const { return size_.width >= 3 && size_.height >= 3; }

  // The cell of the electrode at `pos`, or nothing when it lies outside the grid.
  std::optional<uint32_t> ElectrodeCell(grid::GridPos pos) const;
  // False (and nothing written) for an index outside the grid.
  bool SetCellValue(uint32_t cell, uint32_t value);
  uint32_t Value(uint32_t x, uint32_t y) const { return values_[std::size_t(y) * size_.width + x]; }
  const std::vector<uint32_t>& Values() const { return values_; }

  // Fills the cells between electrodes and the border from the electrodes' values:
  // halfway between two electrodes their mean, the border half of its neighbour, the
  // corners a quarter. Nothing for a grid that is not Drawable.
  void Interpolate();

  // The rectangles of every cell for a client area of `width` x `height` pixels (index
  // y x W + x, y = 0 at the bottom), tiling the area.
  void Layout(uint32_t width, uint32_t height);
  const std::vector<grid::CellRect>& Rects() const { return rects_; }

  // The electrode (column, row) under a point of the client area: the cell that holds
  // it, or for a cell between or beside electrodes the electrode above and to the right
  // of it, clamped at the last column and row. Nothing outside every cell.
  std::optional<grid::GridPos> HitTest(int32_t x, int32_t y) const;

 private:
  uint32_t& At(uint32_t x, uint32_t y) { return values_[std::size_t(y) * size_.width + x]; }

  DoubledSize size_;
  std::vector<uint32_t> values_;
  std::vector<grid::CellRect> rects_;
};

// The electrode rates as colour indices of their cells (the cells no channel owns keep
// their values): `rates` and `positions` by channel index.
void PaintRates(const std::vector<double>& rates, const std::vector<grid::GridPos>& positions, double maxScale,
                double eccentricity, ColourGrid& grid);

}  // namespace heatgrid
