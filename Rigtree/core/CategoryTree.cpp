/*
 * Builds the category tree as a flat vector in which each item names its parent by index, and
 * picks the texts under "Settings" out of such a vector. A parent is appended before its children,
 * so its index is known when they are added and a reader can create the items in one pass.
 */
#include "Rigtree/core/CategoryTree.h"

namespace rigtree {

std::vector<CategoryItem> BuildCategoryTree(const BrowserSettings& settings) {
  std::vector<CategoryItem> items;
  auto parent = [&](const char* text, int parentIndex, bool expanded) {
    items.push_back({text, parentIndex, 0, true, expanded});
    // An index stays valid while the vector grows; a pointer to the item might not.
    return int(items.size()) - 1;
  };
  auto child = [&](const char* text, int parentIndex, int value) { items.push_back({text, parentIndex, value}); };

  const int signalTypes = parent("Signal Types", -1, true);
  child("Analog Input", signalTypes, kAllAnalogIn);
  child("Analog Output", signalTypes, kAllOutputs);
  child("Digital In", signalTypes, kDigitalIn);
  child("Digital Out", signalTypes, kDigitalOut);
  child("Serial I/O", signalTypes, kSerial);
  const int nsp = parent("NSP", -1, true);
  const int channels = parent("Channels", nsp, true);
  child("Front End Amp", channels, kFrontEnd);
  child("Analog In", channels, kOtherAnalogIn);
  child("Analog Out", channels, kAnalogOut);
  child("Digital In", channels, kDigitalIn);
  child("Digital Out", channels, kDigitalOut);
  child("Serial I/O", channels, kSerial);
  child("Audio", channels, kAudio);
  const int settingsItem = parent("Settings", nsp, true);
  child("Global Settings", settingsItem, kGlobalSettings);
  child("LNC Settings", settingsItem, kLncSettings);
  child("Filters", settingsItem, kFilters);
  // This is the exact opposite of UsesAcqGroups: Research shows the item whatever the form, and
  // any other cart type shows it unless the form is AcqGroup.
  if (settings.IsResearch() || !EqualsNoCase(settings.anainUI, "AcqGroup")) child("Sampling", settingsItem, kSampling);
  child("Auto Thresholding", settingsItem, kAutoThresholding);
  child("Spike Sorting", settingsItem, kSpikeSorting);
  child("Adaptive Filtering", settingsItem, kAdaptiveFiltering);
  child("N-Trode Groups", settingsItem, kNTrodeGroups);
  return items;
}

std::vector<std::string> SettingsChildTexts(const std::vector<CategoryItem>& items) {
  std::vector<std::string> texts;
  // Only direct children count. The test for a parent must come first, since root items hold -1,
  // which is no index.
  for (const CategoryItem& item : items)
    if (item.parent >= 0 && items[item.parent].text == "Settings") texts.push_back(item.text);
  return texts;
}

}  // namespace rigtree
