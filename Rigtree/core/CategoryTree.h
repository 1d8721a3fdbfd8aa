#pragma once
// The fixed category tree: its items in insertion order, each with its parent and the
// list it shows (parents show the analog inputs, value 0).

#include "Rigtree/core/BrowserSettings.h"

#include <string>
#include <vector>

namespace rigtree {

// The lists, by the value a tree item carries.
enum ListKind : int {
  kAllAnalogIn = 0, kAllOutputs = 1, kDigitalIn = 2, kDigitalOut = 3, kSerial = 4, kFrontEnd = 5,
  kOtherAnalogIn = 6, kAnalogOut = 7, kAudio = 8, kGlobalSettings = 9, kLncSettings = 10, kFilters = 11,
  kSampling = 12, kAdaptiveFiltering = 13, kNTrodeGroups = 14, kAutoThresholding = 15, kSpikeSorting = 16,
};
constexpr int kLastListKind = 16;

struct CategoryItem {
  std::string text;
  int parent = -1;  // index of the parent item, -1 at the root
  int value = 0;
  bool hasChildren = false;
  bool expanded = false;
};

// "Sampling" is left out under the settings that use acquisition groups.
std::vector<CategoryItem> BuildCategoryTree(const BrowserSettings& settings);

// The items under "Settings", whose widest text sets the tree column's width.
std::vector<std::string> SettingsChildTexts(const std::vector<CategoryItem>& items);

}  // namespace rigtree
