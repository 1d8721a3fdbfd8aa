#pragma once
// The shared settings that shape the browser: the cart type ("CartType") and the analog
// input form ("AnainUI"), both compared without case.

#include <string>

namespace rigtree {

struct BrowserSettings {
  std::string cartType = "Meridane";
  std::string anainUI = "AcqGroup";

  bool IsResearch() const;
  // The analog input lists and dialogs in their acquisition-group form.
  bool UsesAcqGroups() const;
  // The Filters list as the eight sampling presets.
  bool UsesPresetFilters() const;
};

bool EqualsNoCase(const std::string& a, const char* b);

}  // namespace rigtree
