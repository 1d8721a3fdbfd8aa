#pragma once
// The menus the suite's programs show from a view or a control, beside the real main program
// on a desktop under a window manager, as a user opens them: a right click in a view, on a
// dialog program's window (its own menu), in an edit field or a scroll bar, and a click on a
// tool button's arrow. Each menu is opened and closed again and again, and the program's
// window stays as it was all along: its frame, its client area, and the place of each part it
// holds (its menu bar, tool bars, views and status bar). A command chosen from the menu
// reaches the program, and SIGTERM with a menu open ends the program as it ends it otherwise.

#include "platform/ui/testing/LayoutCheck.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace desktop::testing {

struct ScreenPoint {
  int x = 0;
  int y = 0;
};

// Where a menu opens on a program's main window, found in the window's layout as the program
// reports it; nothing when the window holds no such place.
using MenuSpot = std::function<std::optional<ScreenPoint>(const platform::ui::testing::LaidOutWindow&)>;

// A point inside the first shown widget whose name holds `part` ("QScrollBar", "#59648"),
// `across` and `down` of the way into it (0.5: its middle).
MenuSpot Inside(std::string part, double across = 0.5, double down = 0.5);
// A point on the window itself, clear of every widget it holds.
MenuSpot OnTheWindow();
// The arrow of the tool button named by `part`, whose menu drops down from it.
MenuSpot ArrowOf(std::string part);

struct MenuRow {
  std::string what;  // how a failure names the menu
  std::string program;
  std::vector<std::string> arguments;
  MenuSpot spot;
  int button = 3;  // the right button; 1 for a button's arrow
  // Keys typed into the open menu that choose a command opening a box over the window, which
  // is then closed; none when the row chooses nothing.
  std::vector<std::string> choose;
  // What the program needs of the main program's instance before it starts; null for nothing.
  std::function<void()> prepare;
};

// Each row's menu opened `times` times and closed by Escape, the window looked at with the
// menu open and after; then the row's command chosen. Rows of one program (one after the
// other in the table) share its start; once its rows are done, its first row's menu is opened
// again and the program ended by SIGTERM: it ends with status 0.
void ExpectMenusLeaveTheirWindowAsItWas(const std::vector<MenuRow>& rows, int times);

}  // namespace desktop::testing
