/*
 * Turns channel numbers into grid places and grid places into pixel rectangles. DefaultExtent
 * sizes the grid and DefaultPositions fills it, while ExtentOf measures positions that already
 * exist; LayoutCell then needs one position and the extent. Rows count upward from the bottom but
 * pixels count downward, so both DefaultPositions and LayoutCell flip the row.
 */
#include "ChannelGrid/core/GridGeometry.h"

#include <algorithm>

namespace grid {

GridExtent DefaultExtent(uint32_t frontEnd) {
  GridExtent extent;
  // For 100 channels c = 8 is too small (64) and 16 fits, giving 16 columns and 7 rows; 64 bits
  // keep c * c from overflowing.
  for (uint64_t c = 1; c < frontEnd; c *= 2) {
    if (frontEnd <= c * c) {
      extent.columns = uint32_t(c);
      break;
    }
  }
  extent.rows = std::max<uint32_t>(1, (frontEnd + extent.columns - 1) / extent.columns);
  return extent;
}

std::vector<GridPos> DefaultPositions(const std::vector<bool>& frontEnd, const GridExtent& extent) {
  std::vector<GridPos> positions(frontEnd.size());
  uint32_t j = 0;
  for (std::size_t index = 0; index < frontEnd.size(); ++index) {
    if (!frontEnd[index]) continue;
    const uint32_t fromTop = j / extent.columns;
    if (fromTop < extent.rows)
      positions[index] = {int32_t(j % extent.columns), int32_t(extent.rows - fromTop - 1)};
    ++j;
  }
  return positions;
}

GridExtent ExtentOf(const std::vector<GridPos>& positions) {
  int64_t columns = 1, rows = 1;
  for (const GridPos& pos : positions) {
    if (!pos.IsPlaced()) continue;
    columns = std::max<int64_t>(columns, int64_t(pos.column) + 1);
    rows = std::max<int64_t>(rows, int64_t(pos.row) + 1);
  }
  return {uint32_t(std::min<int64_t>(columns, UINT32_MAX)), uint32_t(std::min<int64_t>(rows, UINT32_MAX))};
}

CellRect LayoutCell(GridPos pos, const GridExtent& extent, uint32_t width, uint32_t height) {
  if (!pos.IsPlaced()) return {};
  const int64_t w = width, h = height, c = pos.column, r = pos.row;
  const int64_t columns = std::max<uint32_t>(1, extent.columns), rows = std::max<uint32_t>(1, extent.rows);
  CellRect rect;
  rect.left = int32_t((w * c) / columns);
  rect.top = int32_t(((rows - r - 1) * h) / rows);
  // At width 640 with 16 columns, column 3 runs from 120 to 159.
  rect.right = int32_t(double(c + 1) * double(w) / double(columns)) - 1;
  rect.bottom = int32_t(double(rows - r) * double(h) / double(rows)) - 1;
  return rect;
}

}  // namespace grid
