/*
 * Gives the front-end channels their places on the rate map's default grid and wraps the shared
 * map loader. The loader changes the model first; PlaceStandard then replaces extent and
 * positions, but only while the model's path is the standard map's.
 */
#include "Heatgrid/core/HeatgridMap.h"

#include <algorithm>
#include <cstdio>

namespace heatgrid {

grid::GridExtent RateMapExtent(uint32_t total, uint32_t frontEnd) {
  grid::GridExtent extent;
  extent.columns = grid::DefaultExtent(total).columns;
  // Rows for N div C, and never fewer than the front-end channels need.
  const uint32_t c = extent.columns;
  // The second term rounds up: with 10 columns and 96 channels, all front-end, 96 / 10 gives 9
  // rows, but 10 are needed.
  extent.rows = std::max(total / c, (frontEnd + c - 1) / c);
  return extent;
}

std::vector<grid::GridPos> RateMapPositions(const std::vector<bool>& frontEnd, const grid::GridExtent& extent) {
  std::vector<grid::GridPos> positions(frontEnd.size());
  uint32_t j = 0;
  for (std::size_t index = 0; index < frontEnd.size(); ++index) {
    if (!frontEnd[index]) continue;
    // j counts front-end channels only, so other channels leave no holes in the grid. A channel
    // beyond the last row keeps its default position.
    if (j / extent.columns < extent.rows) positions[index] = {int32_t(j % extent.columns), int32_t(j / extent.columns)};
    ++j;
  }
  return positions;
}

CornerLabels CornerLabelsOf(DoubledSize size) {
  // A width of 7 gives last column 2. The arithmetic is signed, so a width of 0 or 1 gives -1
  // instead of wrapping.
  const int lastColumn = (int(size.width) - 1) / 2 - 1, lastRow = (int(size.height) - 1) / 2 - 1;
  char text[3][48];
  std::snprintf(text[0], sizeof text[0], "(%d, 0)", lastColumn);
  std::snprintf(text[1], sizeof text[1], "(0, %d)", lastRow);
  std::snprintf(text[2], sizeof text[2], "(%d, %d)", lastColumn, lastRow);
  return {text[0], text[1], text[2]};
}

int64_t HeatgridMap::ChannelAt(grid::GridPos pos) const {
  const auto& positions = model_.positions;
  const auto found = std::find(positions.begin(), positions.end(), pos);
  // Channels without a place hold a default position that an unplaced `pos` could equal, so such a
  // match is refused.
  return found == positions.end() || !pos.IsPlaced() ? -1 : int64_t(found - positions.begin());
}

void HeatgridMap::PlaceStandard() {
  if (model_.mapPath != grid::kStandardMapPath) return;
  const grid::GridChannels& channels = model_.channels();
  model_.extent = RateMapExtent(channels.total, channels.FrontEndCount());
  model_.positions = RateMapPositions(channels.frontEnd, model_.extent);
}

void HeatgridMap::LoadDefault(int mode, bool announce) {
  grid::LoadDefaultMap(model_, host_, mode, announce);
  PlaceStandard();
}

bool HeatgridMap::LoadFile(const std::string& path, int mode, bool announce) {
  const bool loaded = grid::LoadMapFile(model_, host_, path, mode, announce);
  // Runs after a failed load too, since that can leave the standard map in the model.
  PlaceStandard();
  return loaded;
}

void HeatgridMap::LoadStored(const std::string& storedPath) {
  if (storedPath.empty() || storedPath == "N/A" || storedPath == grid::kStandardMapPath) return;
  LoadFile(storedPath, grid::kRenameNo, true);
}

bool HeatgridMap::LoadAnnounced(const std::string& path) {
  const bool loaded = grid::LoadAnnouncedMap(model_, host_, path);
  PlaceStandard();
  return loaded;
}

}  // namespace heatgrid
