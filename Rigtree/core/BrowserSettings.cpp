/*
 * Turns the cart type and analog input form into yes-or-no answers. Research makes both form
 * answers false; otherwise an unknown form means preset filters without acquisition groups.
 */
#include "Rigtree/core/BrowserSettings.h"

#include <strings.h>

namespace rigtree {

bool EqualsNoCase(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

bool BrowserSettings::IsResearch() const { return EqualsNoCase(cartType, "Research"); }
bool BrowserSettings::UsesAcqGroups() const { return !IsResearch() && EqualsNoCase(anainUI, "AcqGroup"); }
bool BrowserSettings::UsesPresetFilters() const { return !IsResearch() && !EqualsNoCase(anainUI, "FilterRate"); }

}  // namespace rigtree
