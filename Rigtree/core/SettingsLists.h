#pragma once
// The settings lists: processor-wide and system-wide settings, one row per setting group
// or processor. Lists of running processors have neither rows nor columns when none runs.

#include "Rigtree/core/BrowserSettings.h"
#include "Rigtree/core/ListContents.h"

namespace rigtree {

ListContents GlobalSettingsList();
// The three cells of the Global Settings row (a spike-length report rewrites them).
std::vector<std::string> GlobalSettingsCells();
ListContents LncSettingsList();
ListContents FiltersList(const BrowserSettings& settings);
ListContents SamplingList();
ListContents AutoThresholdList();
ListContents SpikeSortingList();
ListContents AdaptiveFilteringList();
ListContents NTrodeGroupsList();

}  // namespace rigtree
