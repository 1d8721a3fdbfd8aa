/*
 * Turns electrode values into a full table of colour indices, and window points back into
 * electrodes. SetGridSize comes first because it sizes both tables; PaintRates then writes the
 * electrode cells, Interpolate derives the other cells from them, and Layout computes the
 * rectangles that HitTest searches.
 */
#include "Heatgrid/core/ColourGrid.h"

#include "Heatgrid/core/RateScales.h"

#include <algorithm>

namespace heatgrid {

DoubledSize DoubledSizeOf(const grid::GridExtent& extent) {
  return {2 * extent.columns + 1, 2 * extent.rows + 1};
}

void ColourGrid::SetGridSize(DoubledSize size) {
  size_ = size;
  values_.assign(std::size_t(size.width) * size.height, 0);
  rects_.assign(values_.size(), grid::CellRect{});
}

std::optional<uint32_t> ColourGrid::ElectrodeCell(grid::GridPos pos) const {
  if (!pos.IsPlaced()) return std::nullopt;
  // In a 5 x 3 grid, column 1, row 0 becomes (3, 1), cell 8. The sums are 64-bit so that a huge
  // column cannot wrap past the bounds check.
  const uint64_t x = 2 * uint64_t(pos.column) + 1, y = 2 * uint64_t(pos.row) + 1;
  if (x >= size_.width || y >= size_.height) return std::nullopt;
  return uint32_t(y * size_.width + x);
}

bool ColourGrid::SetCellValue(uint32_t cell, uint32_t value) {
  if (cell >= values_.size()) return false;
  values_[cell] = value;
  return true;
}

// Each pass reads cells that an earlier pass filled, so their order is fixed. The shifts drop a
// half: 60 and 227 give 143.
void ColourGrid::Interpolate() {
  if (!Drawable()) return;
  const uint32_t w = size_.width, h = size_.height;
  // Between two electrodes of one column.
  for (uint32_t x = 1; x < w - 1; x += 2)
    for (uint32_t y = 2; y < h - 1; y += 2) At(x, y) = (At(x, y - 1) + At(x, y + 1)) >> 1;
  // Between columns, from the rows just filled.
  for (uint32_t x = 2; x < w - 1; x += 2)
    for (uint32_t y = 1; y < h - 1; ++y) At(x, y) = (At(x + 1, y) + At(x - 1, y)) >> 1;
  // Left and right border, then bottom and top (so the corners carry a quarter).
  for (uint32_t y = 1; y < h - 1; ++y) {
    At(0, y) = At(1, y) >> 1;
    At(w - 1, y) = At(w - 2, y) >> 1;
  }
  for (uint32_t x = 0; x < w; ++x) {
    At(x, 0) = At(x, 1) >> 1;
    At(x, h - 1) = At(x, h - 2) >> 1;
  }
}

void ColourGrid::Layout(uint32_t width, uint32_t height) {
  rects_.assign(values_.size(), grid::CellRect{});
  const uint64_t w = size_.width, h = size_.height;
  for (uint64_t x = 0; x < w; ++x) {
    for (uint64_t k = 0; k < h; ++k) {
      grid::CellRect& rect = rects_[k * w + x];
      // Adjacent cells compute their common edge from the same expression, so rounding leaves no
      // gap: 100 pixels over 3 columns give edges 0, 33, 66, 100.
      rect.left = int32_t(x * width / w);
      rect.right = int32_t((x + 1) * width / w);
      // Window y grows downwards, so the row is flipped: of 3 rows in 60 pixels, row 0 spans 40 to
      // 60.
      rect.top = int32_t((h - 1 - k) * height / h);
      rect.bottom = int32_t((h - k) * height / h);
    }
  }
}

std::optional<grid::GridPos> ColourGrid::HitTest(int32_t px, int32_t py) const {
  const uint32_t w = size_.width, h = size_.height;
  // With fewer than 2 cells, w / 2 - 1 below would wrap around.
  if (w < 2 || h < 2 || rects_.size() != std::size_t(w) * h) return std::nullopt;
  for (uint32_t x = 0; x < w; ++x) {
    for (uint32_t y = 0; y < h; ++y) {
      const grid::CellRect& r = rects_[std::size_t(y) * w + x];
      if (px < r.left || px >= r.right || py < r.top || py >= r.bottom) continue;
      // Of 7 columns, cells 2 and 3 both give electrode column 1; border cell 6 gives 3 and is
      // clamped to 2.
      return grid::GridPos{int32_t(std::min(x / 2, w / 2 - 1)), int32_t(std::min(y / 2, h / 2 - 1))};
    }
  }
  return std::nullopt;
}

void PaintRates(const std::vector<double>& rates, const std::vector<grid::GridPos>& positions, double maxScale,
                double eccentricity, ColourGrid& grid) {
  const std::size_t count = std::min(rates.size(), positions.size());
  for (std::size_t index = 0; index < count; ++index) {
    // When two channels share a place, the higher index wins.
    if (const auto cell = grid.ElectrodeCell(positions[index]))
      grid.SetCellValue(*cell, RateColourIndex(rates[index], maxScale, eccentricity));
  }
}

}  // namespace heatgrid
