/*
 * Reads shared settings through the running application object and finds a window's outermost
 * parent. No value is cached, so a setting changed while the program runs is seen at the next
 * call.
 */
#include "Rigtree/RigtreeSettings.h"

#include "instlib/app/OvoApp.h"
#include "platform/ui/Wnd.h"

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

unsigned ProgramInstance() { return GetOvoApp() ? unsigned(GetOvoApp()->GetInstance()) : 0u; }

// Starts at the parent, so a window without one yields null, as a null argument does, and never
// the window itself.
CWnd* TopLevelParent(CWnd* window) {
  CWnd* top = nullptr;
  for (CWnd* w = window ? window->GetParent() : nullptr; w; w = w->GetParent()) top = w;
  return top;
}
