/*
 * Translates between the model's lines and the chooser's list. MakeChooserEntries takes a snapshot
 * of what is displayed, and ApplyChooserEntries later compares the edited entries with the model
 * and changes only the lines that differ.
 */
#include "Raster/core/ChooserEntries.h"

#include <algorithm>

namespace raster {

std::vector<ChooserEntry> MakeChooserEntries(const RasterModel& model) {
  std::vector<ChooserEntry> entries;
  for (uint32_t c : model.ChannelList()) {
    const bool anyShown = model.ChannelDisplayed(c);
    if (model.SingleLine()) {
      entries.push_back({model.Label(LineId(c, 0)), LineId(c, 0), anyShown});
      continue;
    }
    const ChannelState& s = model.Channel(c);
    const bool comment = c == model.CommentChannel();
    // These channels have a single line even in split mode, listed under kind 1.
    if (comment || (s.digital && !s.perBit)) {
      entries.push_back({model.Label(LineId(c, 1)), LineId(c, 1), anyShown});
      continue;
    }
    const int last = s.perBit ? kLastKind : kKindContinuous;
    for (int kind = 1; kind <= last; ++kind)
      entries.push_back({model.Label(LineId(c, kind)), LineId(c, kind), model.IsDisplayed(LineId(c, kind))});
  }
  return entries;
}

void ApplyChooserEntries(RasterModel& model, const std::vector<ChooserEntry>& entries) {
  for (const ChooserEntry& e : entries) {
    const uint32_t c = LineChannel(e.lineId);
    const int kind = LineKind(e.lineId);
    if (e.shown && !model.IsDisplayed(e.lineId))
      model.AddLine(c, kind, 1);
    else if (!e.shown && model.IsDisplayed(e.lineId))
      model.RemoveLine(c, kind);
  }
  // Rebuilt once, after the last line was added or removed.
  model.BuildGroupLists();
}

// The list must already be ascending. An equal id goes behind those present: 5 into {3, 5, 9}
// gives index 2.
size_t ChooserInsertIndex(const std::vector<int>& listedIds, int lineId) {
  return size_t(std::upper_bound(listedIds.begin(), listedIds.end(), lineId) - listedIds.begin());
}

}  // namespace raster
