#pragma once
// The unit controls the display programs share: the interval-histogram bin slider's
// steps, the display filter and spikes-to-show lists, and the texts of the unit labels.

#include "instlib/qzChanRecord.h"

#include <cstdint>
#include <string>
#include <vector>

namespace display {

// Bin slider positions 0..7: the bin width in ms and the column title.
struct IntervalBinStep {
  int milliseconds;
  const char* title;
};
// The step of a slider position, held to 0..7.
IntervalBinStep IntervalBinStepAt(int position);

// A list entry: its text and item data.
struct ListEntry {
  std::string text;
  uint32_t data;
};
// "Show Spikes" (0x7FFFFFFF) first, "Show Unclassified", "Show Unit 1".."5", "Show Noise
// Unit" (0x80000000), "Show ALL" (0xFFFFFFFF).
std::vector<ListEntry> DisplayFilterEntries();
// The display filter an entry's item data stands for: the visible-unit mask and whether
// noise shows.
inline bool FilterShowsNoise(uint32_t mask) { return mask == 0x80000000u || mask == 0xFFFFFFFFu; }
// 1, 5, 10, 25, 50, 100, 250, 500.
std::vector<ListEntry> SpikesToShowEntries();
// How many spikes a full window keeps on its repaint: 3/4 of the count with persist on.
inline uint32_t PersistRedrawCount(uint32_t count, bool persist) { return persist ? count * 3 / 4 : 0; }

// The rules label of unit u (1..5): "Rules: N" for hoop sorting outside an n-trode, then
// "Overridden" and "Mapped" lines from the unit's mapping.
std::string UnitRulesText(int unit, int validHoops, bool hoopRules, const qzMANUALUNITMAPPING& mapping);
// "Unit N *" when a histogram-sorted channel has a valid model of the unit, else "Unit N".
std::string UnitNameText(int unit, bool marked);

}  // namespace display
