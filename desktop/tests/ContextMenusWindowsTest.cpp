// The menus of the dialog programs: each window's own menu, which a right click on the window
// itself opens, and the toolkit's menu of an edit field. Opened again and again, each leaves
// its window as it was; the window's menu's last item opens the program's about box.

#include "desktop/tests/ContextMenuTable.h"
#include "desktop/tests/PlacementTable.h"

#include <gtest/gtest.h>

namespace {

using desktop::testing::AnnounceAPlayer;
using desktop::testing::Inside;
using desktop::testing::OnTheWindow;

TEST(ContextMenusWindows, EachWindowsOwnMenuLeavesItAsItWasAndOpensTheAboutBox) {
  desktop::testing::ExpectMenusLeaveTheirWindowAsItWas(
      {
          {"the window's own menu", "File", {}, OnTheWindow(), 3, {"Up", "Return"}},
          {"an edit field", "File", {}, Inside("QLineEdit"), 3, {}},
          {"the window's own menu", "NTrode", {"1"}, OnTheWindow(), 3, {"Up", "Return"}},
          {"the window's own menu", "Single", {"1"}, OnTheWindow(), 3, {"Up", "Return"}},
          {"the window's own menu", "Heatgrid", {}, OnTheWindow(), 3, {"Up", "Return"}},
          {"the window's own menu", "Levelgate", {}, OnTheWindow(), 3, {"Up", "Return"}},
          {"the window's own menu", "Pinwriter", {}, OnTheWindow(), 3, {"Up", "Return"}},
          {"the window's own menu", "Linewarden", {}, OnTheWindow(), 3, {"Up", "Return"}},
          {"the window's own menu", "Pinwarden", {}, OnTheWindow(), 3, {"Up", "Return"}},
          {"the window's own menu", "Plugrunner", {}, OnTheWindow(), 3, {"Up", "Return"}},
          {"the window's own menu", "TavrelGUI", {}, OnTheWindow(), 3, {"Up", "Return"}, AnnounceAPlayer},
          {"an edit field", "Plugrunner", {}, Inside("QLineEdit"), 3, {}},
      },
      3);
}

}  // namespace
