/*
 * Supplies the fixed choices and label texts of the unit controls. The list entries carry their
 * meaning in the item data: a visible-unit mask for the filter list, a spike count for the other.
 * Nothing here keeps changing state; the label texts are built afresh from the arguments.
 */
#include "Single/display/core/UnitControls.h"

#include <algorithm>
#include <array>

namespace display {

IntervalBinStep IntervalBinStepAt(int position) {
  static constexpr std::array<IntervalBinStep, 8> kSteps = {{{1, "ISI Histogram - 1ms"},
                                                             {25, "ISI Histogram - 25ms"},
                                                             {50, "ISI Histogram - 50ms"},
                                                             {100, "ISI Histogram - 100ms"},
                                                             {200, "ISI Histogram - 200ms"},
                                                             {400, "ISI Histogram - 400ms"},
                                                             {800, "ISI Histogram - 800ms"},
                                                             {1600, "ISI Histogram - 1.6s"}}};
  // The upper bound 7 is the last index of kSteps and has to move with the table's size.
  return kSteps[size_t(std::clamp(position, 0, 7))];
}

std::vector<ListEntry> DisplayFilterEntries() {
  std::vector<ListEntry> entries = {{"Show Spikes", 0x7FFFFFFFu}, {"Show Unclassified", 1u}};
  // Unit u has bit u, bit 0 being the unclassified spikes, so unit 3 carries 8.
  for (int unit = 1; unit <= 5; ++unit) entries.push_back({"Show Unit " + std::to_string(unit), 1u << unit});
  entries.push_back({"Show Noise Unit", 0x80000000u});
  entries.push_back({"Show ALL", 0xFFFFFFFFu});
  return entries;
}

std::vector<ListEntry> SpikesToShowEntries() {
  std::vector<ListEntry> entries;
  for (uint32_t count : {1u, 5u, 10u, 25u, 50u, 100u, 250u, 500u}) entries.push_back({std::to_string(count), count});
  return entries;
}

std::string UnitRulesText(int unit, int validHoops, bool hoopRules, const qzMANUALUNITMAPPING& mapping) {
  std::string text = hoopRules ? "Rules: " + std::to_string(validHoops) + "\n" : " ";
  if (mapping.valid != 0) text += "Overridden\n";
  // nOverride counts units from 0, so unit 2 is its own at 1 and gets no line, while 3 reads
  // Mapped 4. 254 is tested first, or it would read Mapped 255.
  if (mapping.nOverride == 254)
    text += "Mapped N\n";
  else if (mapping.nOverride != unit - 1)
    text += "Mapped " + std::to_string(mapping.nOverride + 1) + "\n";
  return text;
}

std::string UnitNameText(int unit, bool marked) {
  return "Unit " + std::to_string(unit) + (marked ? " *" : "");
}

}  // namespace display
