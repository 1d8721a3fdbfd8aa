#pragma once
// The entries of the line chooser: one per channel in single-line mode, one per line
// kind in split mode, each shown or not; after OK they become the displayed lines.

#include "Raster/core/RasterModel.h"

#include <string>
#include <vector>

namespace raster {

struct ChooserEntry {
  std::string text;
  int lineId = 0;
  bool shown = false;
  bool operator==(const ChooserEntry&) const = default;
};

std::vector<ChooserEntry> MakeChooserEntries(const RasterModel& model);
// Adds the shown lines that are not displayed (size 1) and removes the others.
void ApplyChooserEntries(RasterModel& model, const std::vector<ChooserEntry>& entries);
// Where an entry goes in a list ordered by line id: before the first greater one.
size_t ChooserInsertIndex(const std::vector<int>& listedIds, int lineId);

}  // namespace raster
