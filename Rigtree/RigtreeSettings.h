#pragma once
// The shared settings the browser reads at each use ("AnainUI" may change while it runs).

#include "Rigtree/core/BrowserSettings.h"

rigtree::BrowserSettings ReadBrowserSettings();
// A value of the shared "SpikeSorting" section.
std::string ReadSpikeSortingValue(const char* entry, const char* fallback);
