// Any bytes as a map file: parsed, then placed on a 96-channel grid as a loaded map would
// be; every placed cell must lie inside the grid's extent and every label within 16 bytes.
#include "ChannelGrid/core/GridModel.h"
#include "ChannelGrid/core/MapFile.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const grid::MapFileText map = grid::ParseMapText(std::string_view(reinterpret_cast<const char*>(data), size));
  if (map.description.size() > grid::kMapDescriptionMax) std::abort();
  constexpr uint32_t kChannels = 96;
  std::vector<grid::GridPos> positions(kChannels);
  for (const grid::MapEntry& entry : map.entries) {
    if (entry.label && entry.label->size() > grid::kMapLabelMax) std::abort();
    if (!entry.IsValid(kChannels) || entry.Index() >= kChannels) continue;
    positions[entry.Index()] = {entry.column, entry.row};
  }
  const grid::GridExtent extent = grid::ExtentOf(positions);
  for (const grid::GridPos& pos : positions) {
    const grid::CellRect rect = grid::LayoutCell(pos, extent, 1600, 1200);
    if (rect.left < 0 || rect.top < 0 || rect.right >= 1600 || rect.bottom >= 1200) std::abort();
  }
  return 0;
}
