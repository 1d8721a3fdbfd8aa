// The menus of the programs whose windows hold a view: the right-button menus of the raster,
// of the electrode grids and of the browser's list, the raster's scroll bar, an edit field on
// its tool bar and the drop-down menu of its sort button. Opened again and again, each leaves
// its window as it was, and its command reaches the program.

#include "desktop/tests/ContextMenuTable.h"

#include <gtest/gtest.h>

namespace {

using desktop::testing::ArrowOf;
using desktop::testing::Inside;

// The view a frame holds fills its client area below the bars: its first child window.
constexpr const char* kView = "#59648";
// The browser's list of channels or settings, beside its tree.
constexpr const char* kBrowserList = "QTreeWidget #1002";

TEST(ContextMenusViews, EachMenuLeavesItsWindowAsItWasAndItsCommandReachesTheProgram) {
  desktop::testing::ExpectMenusLeaveTheirWindowAsItWas(
      {
          // Properties... opens the channel's properties over the raster.
          {"the raster's right-button menu", "Raster", {}, Inside(kView, 0.5, 0.3), 3, {"Up", "Return"}},
          {"the raster's scroll bar", "Raster", {}, Inside("QScrollBar"), 3, {}},
          {"the sort button's drop-down menu", "Raster", {}, ArrowOf("QToolButton #32789"), 1, {}},
          {"an edit field of the tool bar", "Raster", {}, Inside("QLineEdit"), 3, {}},
          // Load Mapfile... opens the file dialog over the grid.
          {"the electrode grid's right-button menu", "Panel", {}, Inside(kView), 3, {"Down", "Return"}},
          {"the browser's right-button menu", "Rigtree", {}, Inside(kBrowserList, 0.3, 0.1), 3, {"Down", "Return"}},
      },
      3);
}

}  // namespace
