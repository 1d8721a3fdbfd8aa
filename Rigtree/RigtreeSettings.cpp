#include "Rigtree/RigtreeSettings.h"

#include "instlib/app/OvoApp.h"

namespace {

std::string Global(const char* section, const char* entry, const char* fallback) {
  const COvoApp* app = GetOvoApp();
  if (!app) return fallback;
  CString value;
  app->GetGlobalProfileString(value, section, entry, fallback);
  return value;
}

}  // namespace

rigtree::BrowserSettings ReadBrowserSettings() {
  return {Global("", "CartType", "Meridane"), Global("", "AnainUI", "AcqGroup")};
}

std::string ReadSpikeSortingValue(const char* entry, const char* fallback) { return Global("SpikeSorting", entry, fallback); }
