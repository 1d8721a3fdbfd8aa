/*
 * Drives a table of context menus against real programs on a desktop and checks that opening,
 * closing and choosing from them leaves each window unchanged. Adjacent rows with the same program
 * and arguments share one start, and a single baseline of the window is taken before the first
 * click. Each look merges what the screen shows (frame, client area) with the layout the program
 * itself reports, so both views must agree with the baseline. The spot functions turn that layout
 * into a screen point, computed afresh for each click. A program this run owns is finally ended
 * with a menu open.
 */
#include "desktop/tests/ContextMenuTable.h"

#include "desktop/tests/ProgramsOnTheDesktop.h"
#include "platform/ui/testing/Desktop.h"
#include "platform/ui/testing/ProgramLayouts.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <ostream>
#include <utility>

namespace desktop::testing {
namespace {

using platform::ui::testing::LaidOutWidget;
using platform::ui::testing::LaidOutWindow;
using platform::ui::testing::ProgramLayouts;
using platform::ui::testing::ScreenRect;
using platform::ui::testing::ToString;

// The right and bottom edges are outside: left 10 with width 5 holds x from 10 to 14, so a rect of
// zero width or height holds nothing.
bool Holds(const ScreenRect& rect, int x, int y) {
  return x >= rect.left && y >= rect.top && x < rect.left + rect.width && y < rect.top + rect.height;
}

// The widgets of the window, as a failure names them.
std::string Named(const LaidOutWindow& window) {
  std::string names;
  for (const LaidOutWidget& widget : window.widgets) names += "\n  " + widget.name + " at " + ToString(widget.rect);
  return names;
}

// What stays of a window while its menus come and go.
struct Looks {
  ScreenRect frame;
  ScreenRect client;
  std::vector<std::string> parts;  // each widget the window holds itself: its kind and place
  bool operator==(const Looks&) const = default;
};

// GoogleTest finds this by argument-dependent lookup when a comparison of Looks fails, so it has
// to stay in the namespace of Looks.
void PrintTo(const Looks& looks, std::ostream* out) {
  *out << "frame " << ToString(looks.frame) << ", client area " << ToString(looks.client);
  for (const std::string& part : looks.parts) *out << "\n  " << part;
}

// A widget's kind and id, without the text it shows (a status pane's changes as it goes).
std::string KindOf(const LaidOutWidget& widget) { return widget.name.substr(0, widget.name.find(" \"")); }

// Leaves `prepare` out of the comparison: within a run only the first row's is called, so a later
// row's would be ignored.
bool SameRun(const MenuRow& a, const MenuRow& b) { return a.program == b.program && a.arguments == b.arguments; }

class MenuTable {
 public:
  bool Ready() const { return desktop_.Ready(); }

  // The rows of one program, from `first` to `last`.
  void RunProgram(const MenuRow* first, const MenuRow* last, int times) {
    SCOPED_TRACE(first->program);
    if (first->prepare) {
      ASSERT_NO_FATAL_FAILURE(first->prepare());
    }
    Program* program = desktop_.Open(first->program, first->arguments);
    ASSERT_NE(program, nullptr) << first->program << " showed no window";
    // Taken once for the whole run, not per open, so that a shift of a pixel at each open adds up
    // against it instead of becoming the new normal.
    const std::optional<Looks> before = LooksOf(*program);
    ASSERT_TRUE(before) << first->program << " did not tell its layout";
    for (const MenuRow* row = first; row != last; ++row) {
      SCOPED_TRACE(row->what);
      for (int open = 1; open <= times; ++open) {
        const std::string when = row->what + ", open " + std::to_string(open);
        // A menu that fails to open or close ends this program's rows, since the next click would
        // start from an unknown state. A failed look does not: the assertions in ExpectAsItWas
        // return only from that helper.
        ASSERT_TRUE(Open(*program, *row)) << when << ": no menu showed";
        ExpectAsItWas(*program, *before, when + ", the menu open");
        ASSERT_TRUE(Close(*program)) << when << ": Escape left the menu open";
        ExpectAsItWas(*program, *before, when + ", the menu closed");
      }
      if (!row->choose.empty()) ExpectCommandReachesTheProgram(*program, *row, *before);
    }
    if (program->owned) ExpectEndedBySigtermWithAMenuOpen(*program, *first);
  }

 private:
  // The program's main window as the program lays it out: the one with its title.
  std::optional<LaidOutWindow> Layout(const Program& program) {
    const std::optional<std::vector<LaidOutWindow>> windows = layouts_.Ask(program.pid);
    if (!windows) return std::nullopt;
    const std::string title = desktop_.desktop().Title(program.window);
    for (const LaidOutWindow& window : *windows)
      if (window.title == title) return window;
    return std::nullopt;
  }

  // The main window's layout once the program has learnt where its window is, as the screen
  // shows its client area: the window manager tells it after it framed the window, and a
  // manager starved of the processor may tell it late.
  std::optional<LaidOutWindow> KnownLayout(const Program& program) {
    std::optional<LaidOutWindow> layout;
    // A missing layout ends the wait at once. The wait's result is not checked, so the last layout
    // read is returned even if its place never matched the screen.
    WaitForBox([&] {
      layout = Layout(program);
      return !layout ||
             (!layout->widgets.empty() && layout->widgets[0].rect == desktop_.desktop().ClientRect(program.window));
    });
    return layout;
  }

  std::optional<Looks> LooksOf(const Program& program) {
    const std::optional<LaidOutWindow> layout = KnownLayout(program);
    if (!layout) return std::nullopt;
    Looks looks{desktop_.desktop().ShownFrame(program.window), desktop_.desktop().ClientRect(program.window), {}};
    // Only direct children of widget 0, the window itself, are kept; changes deeper inside a view
    // do not count. The list is compared in order.
    for (const LaidOutWidget& widget : layout->widgets)
      if (widget.parent == 0) looks.parts.push_back(KindOf(widget) + " at " + ToString(widget.rect));
    return looks;
  }

  void ExpectAsItWas(const Program& program, const Looks& before, const std::string& when) {
    // Rest comes first: a look taken while the window still moves could miss a late change or
    // report a passing one.
    ASSERT_TRUE(desktop_.Settled(program.window)) << when << ": the window did not come to rest";
    const std::optional<Looks> now = LooksOf(program);
    ASSERT_TRUE(now) << when << ": the program did not tell its layout";
    EXPECT_EQ(*now, before) << when;
  }

  // A click on the row's place; whether a menu of the program shows then.
  bool Open(const Program& program, const MenuRow& row) {
    const std::optional<LaidOutWindow> layout = KnownLayout(program);
    if (!layout) return false;
    const std::optional<ScreenPoint> at = row.spot(*layout);
    // EXPECT, not ASSERT, because a fatal assertion can only be used in a function returning void;
    // the return below does the stopping.
    EXPECT_TRUE(at) << "no place for " << row.what << " among:" << Named(*layout);
    if (!at) return false;
    desktop_.desktop().Click(at->x, at->y, row.button);
    const bool shown = WaitForBox([&] { return !desktop_.desktop().MenusOf(program.pid).empty(); });
    EXPECT_TRUE(shown) << "clicked at " << at->x << "," << at->y << " among:" << Named(*layout);
    return shown;
  }

  bool Close(const Program& program) {
    desktop_.desktop().TypeKey("Escape");
    return WaitForBox([&] { return desktop_.desktop().MenusOf(program.pid).empty(); });
  }

  void ExpectCommandReachesTheProgram(const Program& program, const MenuRow& row, const Looks& before) {
    ASSERT_TRUE(Open(program, row)) << "no menu showed to choose from";
    // Typed in order into the open menu: {"Up", "Return"} goes to the last item and chooses it.
    for (const std::string& key : row.choose) desktop_.desktop().TypeKey(key);
    ASSERT_TRUE(WaitForBox([&] { return desktop_.desktop().MenusOf(program.pid).empty(); }))
        << "the menu stayed open after its command was chosen";
    const XWindow box = desktop_.ShownOwnedBox(program);
    ASSERT_NE(box, 0u) << "the command chosen opened no box over the window";
    // The box has to be gone before the window is compared with its baseline.
    ASSERT_TRUE(desktop_.CloseBox(box));
    ExpectAsItWas(program, before, row.what + ", its command done");
  }

  // Needs `program.owned` to be set, which RunProgram checks. It must come last, as the program is
  // gone afterwards.
  void ExpectEndedBySigtermWithAMenuOpen(Program& program, const MenuRow& row) {
    ASSERT_TRUE(Open(program, row)) << "no menu showed before SIGTERM";
    kill(program.pid, SIGTERM);
    ASSERT_TRUE(WaitForBox([&] { return !desktop_.Runs(program); })) << "SIGTERM with a menu open did not end it";
    // Status 0 means the program handled the signal and left by its own exit; the signal's default
    // action would have killed it.
    EXPECT_EQ(program.owned->ExitCode(), 0) << "SIGTERM with a menu open";
  }

  ProgramLayouts layouts_;  // first: the programs started after it load the layout probe
  ProgramsOnTheDesktop desktop_;
};

}  // namespace

// The search starts at 1 because widget 0 is the window. Names match by substring, so "#100" would
// also find "#1002". With left 100, width 200 and across 0.5 the point is x 200; across or down of
// 1 would land just outside.
MenuSpot Inside(std::string part, double across, double down) {
  return [part = std::move(part), across, down](const LaidOutWindow& window) -> std::optional<ScreenPoint> {
    for (size_t k = 1; k < window.widgets.size(); ++k) {
      const ScreenRect& rect = window.widgets[k].rect;
      if (window.widgets[k].name.find(part) != std::string::npos && rect.width > 0 && rect.height > 0)
        return ScreenPoint{rect.left + int(rect.width * across), rect.top + int(rect.height * down)};
    }
    return std::nullopt;
  };
}

// Scans rows from the top left in steps of 3 pixels and takes the first free point. A widget at
// left 10 with width 20 blocks x from 7 to 32.
MenuSpot OnTheWindow() {
  return [](const LaidOutWindow& window) -> std::optional<ScreenPoint> {
    if (window.widgets.empty()) return std::nullopt;
    const ScreenRect& client = window.widgets[0].rect;
    constexpr int kStep = 3;
    for (int y = client.top + kStep; y < client.top + client.height - kStep; y += kStep)
      for (int x = client.left + kStep; x < client.left + client.width - kStep; x += kStep) {
        bool clear = true;
        for (size_t k = 1; k < window.widgets.size() && clear; ++k) {
          const ScreenRect& r = window.widgets[k].rect;
          // Clear of the widget by a step all round, so that the click is the window's.
          clear = !Holds({r.left - kStep, r.top - kStep, r.width + 2 * kStep, r.height + 2 * kStep}, x, y);
        }
        if (clear) return ScreenPoint{x, y};
      }
    return std::nullopt;
  };
}

// Aims 4 pixels in from the right edge, at mid height: left 100 and width 30 give x 126. Widgets
// of 8 pixels or less are passed over, which keeps the point in the right half.
MenuSpot ArrowOf(std::string part) {
  return [part = std::move(part)](const LaidOutWindow& window) -> std::optional<ScreenPoint> {
    for (size_t k = 1; k < window.widgets.size(); ++k) {
      const ScreenRect& rect = window.widgets[k].rect;
      if (window.widgets[k].name.find(part) != std::string::npos && rect.width > 8)
        return ScreenPoint{rect.left + rect.width - 4, rect.top + rect.height / 2};
    }
    return std::nullopt;
  };
}

void ExpectMenusLeaveTheirWindowAsItWas(const std::vector<MenuRow>& rows, int times) {
  MenuTable table;
  ASSERT_TRUE(table.Ready());
  // Only neighbours are grouped: rows for A, A, B, A make three runs, the last with a fresh start
  // of A. `last` begins one past `first`, so each turn advances, and an empty table runs nothing.
  for (size_t first = 0; first < rows.size();) {
    size_t last = first + 1;
    while (last < rows.size() && SameRun(rows[first], rows[last])) ++last;
    // The end is reached by pointer arithmetic because `rows[last]` would index past the vector on
    // the final run.
    table.RunProgram(&rows[first], &rows[first] + (last - first), times);
    first = last;
  }
}

}  // namespace desktop::testing
