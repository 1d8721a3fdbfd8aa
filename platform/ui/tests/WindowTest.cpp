#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/ui/Ui.h"
#include "platform/ui/detail/FramePlacement.h"
#include "platform/ui/testing/UiTest.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace {

using platform::ui::testing::Arrangement;
using platform::ui::testing::PumpUntil;
using platform::ui::testing::TestApplication;

constexpr UINT WM_PACKET_COUNT = WM_USER + 34;
UINT g_nFiltersUpdateMsg = RegisterWindowMessage("DIGITAL_FILTERS_UPDATE");

class CChartWnd : public CWnd {
 public:
  std::vector<std::pair<WPARAM, LPARAM>> counts;
  int filterUpdates = 0;
  std::vector<UINT_PTR> ticks;
  std::vector<UINT> commands;
  std::vector<UINT> systemCommands;

 protected:
  LRESULT OnPacketCount(WPARAM wParam, LPARAM lParam) {
    counts.emplace_back(wParam, lParam);
    return LRESULT(wParam * 2);
  }
  LRESULT OnFiltersUpdate(WPARAM, LPARAM) {
    ++filterUpdates;
    return 0;
  }
  void OnTimer(UINT_PTR id) override { ticks.push_back(id); }
  void OnAbout() { commands.push_back(32776); }
  void OnSysCommand(UINT id, LPARAM lParam) override {
    systemCommands.push_back(id);
    CWnd::OnSysCommand(id, lParam);
  }
  void OnPaint() override {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(client, RGB(255, 255, 255));
    CPen red(PS_SOLID, 1, RGB(255, 0, 0));
    CPen* old = dc.SelectObject(&red);
    dc.MoveTo(0, 10);
    dc.LineTo(client.right, 10);
    dc.SelectObject(old);
    dc.FillSolidRect(CRect(20, 20, 30, 30), RGB(0, 0, 255));
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CChartWnd, CWnd)
  ON_MESSAGE(WM_PACKET_COUNT, &CChartWnd::OnPacketCount)
  ON_REGISTERED_MESSAGE(g_nFiltersUpdateMsg, &CChartWnd::OnFiltersUpdate)
  ON_COMMAND(32776, &CChartWnd::OnAbout)
END_MESSAGE_MAP()

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApplication();
    ASSERT_TRUE(wnd.CreateEx(0, "Chart", WS_POPUP | WS_CAPTION, CRect(0, 0, 120, 80), nullptr, 0));
  }
  platform::testing::TestEnvironment env;
  CChartWnd wnd;
};

// A pop-up window has a title bar only with a caption (a border and a dialog frame together):
// a bordered one (a grid's magnifier, a pop-up text) is no box the window manager frames.
TEST(PopupWindowStyles, OnlyACaptionGivesATitleBar) {
  TestApplication();
  struct Case {
    const char* what;
    DWORD style;
    DWORD exStyle;
    Qt::WindowType type;
    bool frameless;
  };
  const Case cases[] = {
      {"caption", WS_POPUP | WS_CAPTION, 0, Qt::Dialog, false},
      {"caption and thick frame", WS_POPUP | WS_CAPTION | WS_THICKFRAME, 0, Qt::Window, false},
      {"border", WS_POPUP | WS_BORDER, 0, Qt::Tool, true},
      {"bordered tool window", WS_POPUP | WS_BORDER, WS_EX_TOOLWINDOW, Qt::ToolTip, true},
      {"nothing more", WS_POPUP, 0, Qt::Tool, true},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.what);
    CWnd window;
    ASSERT_TRUE(window.CreateEx(one.exStyle, "Styled", one.style, CRect(0, 0, 50, 50), nullptr, 0));
    const Qt::WindowFlags flags = window.GetWidget()->windowFlags();
    EXPECT_EQ(flags & Qt::WindowType_Mask, one.type);
    EXPECT_EQ(flags.testFlag(Qt::FramelessWindowHint), one.frameless);
  }
}

TEST_F(WindowTest, MessagesPostedFromOtherThreadsArriveInOrderOnTheWindowThread) {
  constexpr int kEach = 200;
  const HWND target = wnd.m_hWnd;
  std::thread a([&] { for (int i = 0; i < kEach; ++i) PostMessage(target, WM_PACKET_COUNT, 1, i); });
  std::thread b([&] { for (int i = 0; i < kEach; ++i) PostMessage(target, WM_PACKET_COUNT, 2, i); });
  a.join();
  b.join();
  ASSERT_TRUE(PumpUntil([&] { return wnd.counts.size() == 2 * kEach; }));
  LPARAM next[3] = {0, 0, 0};
  for (const auto& [sender, sequence] : wnd.counts) EXPECT_EQ(sequence, next[sender]++);

  // Sent from another thread: handled on the window's thread, the result comes back.
  LRESULT sent = 0;
  std::thread c([&] { sent = SendMessage(target, WM_PACKET_COUNT, 21, 0); });
  ASSERT_TRUE(PumpUntil([&] { return sent != 0; }));
  c.join();
  EXPECT_EQ(sent, 42);
}

TEST_F(WindowTest, RegisteredMessagesAreOneNumberPerNameInAnyCase) {
  EXPECT_EQ(RegisterWindowMessage("digital_filters_update"), g_nFiltersUpdateMsg);
  EXPECT_GE(g_nFiltersUpdateMsg, kFirstRegisteredMessage);
  EXPECT_NE(RegisterWindowMessage("ANOTHER_MESSAGE"), g_nFiltersUpdateMsg);
  wnd.SendMessage(g_nFiltersUpdateMsg);
  EXPECT_EQ(wnd.filterUpdates, 1);
}

TEST_F(WindowTest, AMessageForAWindowThatIsGoneIsDropped) {
  const HWND gone = wnd.m_hWnd;
  ASSERT_TRUE(wnd.PostMessage(WM_PACKET_COUNT, 1, 1));
  wnd.DestroyWindow();
  EXPECT_FALSE(IsWindow(gone));
  EXPECT_FALSE(PostMessage(gone, WM_PACKET_COUNT, 1, 2));
  QCoreApplication::processEvents();
  EXPECT_TRUE(wnd.counts.empty());
}

TEST_F(WindowTest, TimersTickByIdUntilKilled) {
  // A timer that runs is reported as running, the one numbered 0 included.
  for (const auto& [id, returned] : {std::pair<UINT_PTR, UINT_PTR>{7, 7}, {0, 1}}) {
    SCOPED_TRACE(id);
    wnd.ticks.clear();
    EXPECT_EQ(wnd.SetTimer(id, 1), returned);
    ASSERT_TRUE(PumpUntil([&] { return wnd.ticks.size() >= 2; }));
    EXPECT_EQ(wnd.ticks[0], id);
    EXPECT_TRUE(wnd.KillTimer(id));
    EXPECT_FALSE(wnd.KillTimer(id));
    const size_t seen = wnd.ticks.size();
    QCoreApplication::processEvents();
    EXPECT_EQ(wnd.ticks.size(), seen);
  }
}

TEST_F(WindowTest, APaintedWindowKeepsItsImage) {
  wnd.ShowWindow(SW_SHOW);
  wnd.UpdateWindow();
  const QImage image = wnd.GetPaintedImage();
  ASSERT_EQ(image.size(), QSize(120, 80));
  EXPECT_EQ(image.pixelColor(5, 10), QColor(255, 0, 0));
  EXPECT_EQ(image.pixelColor(25, 25), QColor(0, 0, 255));
  EXPECT_EQ(image.pixelColor(50, 50), QColor(255, 255, 255));
}

TEST_F(WindowTest, MenuItemsSendTheirCommandsToTheWindow) {
  CStatic label;
  ASSERT_TRUE(label.Create("Rate", WS_CHILD | WS_VISIBLE, CRect(5, 5, 60, 20), &wnd, 1001));
  CMenu menu;
  menu.LoadMenu({{0, "&File", {{32776, "&About Nexora"}, {0, nullptr}, {32787, "Open Nev File..."}}},
                 {0, "&Windows", {{1003, "Raster"}}}});
  ASSERT_TRUE(wnd.SetMenu(&menu));
  // The bar sits above the contents, which keep their client layout below it.
  EXPECT_GT(label.GetWidget()->y(), 5);

  EXPECT_TRUE(menu.RemoveMenu(32787, MF_BYCOMMAND));
  EXPECT_EQ(menu.GetSubMenu(0)->GetMenuItemCount(), 2);
  EXPECT_EQ(menu.GetSubMenu(0)->GetMenuItemID(1), 0u);  // the separator
  EXPECT_EQ(menu.EnableMenuItem(1003, MF_GRAYED), MF_ENABLED);
  EXPECT_FALSE(menu.Choose(1003));
  EXPECT_TRUE(menu.Choose(32776));
  EXPECT_EQ(wnd.commands, (std::vector<UINT>{32776}));

  CMenu* system = wnd.GetSystemMenu(FALSE);
  ASSERT_TRUE(system);
  system->AppendMenu(MF_SEPARATOR);
  system->AppendMenu(MF_STRING, 16, "&About Nexora Sim...");
  EXPECT_TRUE(system->Choose(16));
  EXPECT_EQ(wnd.systemCommands, (std::vector<UINT>{16}));
  EXPECT_EQ(wnd.commands.size(), 1u);  // a system command is no WM_COMMAND
  EXPECT_TRUE(system->Choose(SC_CLOSE));
  EXPECT_FALSE(wnd.IsWindow());
}

// A window that records the commands it gets.
class CommandsWnd : public CWnd {
 public:
  std::vector<UINT> commands;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM) override {
    commands.push_back(LOWORD(wParam));
    return TRUE;
  }
};

// The menus a view or control shows itself, in each shape a program builds one, opened again
// and again with a command chosen: the window keeps its size, its contents their places and
// its own bar alone, and the command goes to the menu's owner, also from the sub-menu of a
// loaded menu; the window's own bar sends its commands to the window after.
TEST_F(WindowTest, AMenuShownFromAViewLeavesItsWindowAsItWas) {
  CommandsWnd window, owner;
  ASSERT_TRUE(window.CreateEx(0, "Raster", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200), nullptr, 0));
  ASSERT_TRUE(owner.CreateEx(0, nullptr, WS_CHILD | WS_VISIBLE, CRect(10, 10, 100, 100), &window, 1001));
  CMenu bar;
  bar.LoadMenu({{0, "&File", {{32776, "&About"}}}});
  ASSERT_TRUE(window.SetMenu(&bar));
  window.ShowWindow(SW_SHOW);
  const std::string before = Arrangement(window.GetWidget());
  ASSERT_EQ(window.GetWidget()->findChildren<QMenuBar*>().size(), 1);
  const std::vector<MenuTemplate> loaded = {{0, "", {{32820, "Open Selected Channels..."}, {32822, "Properties..."}}}};
  struct Shape {
    const char* what;
    std::function<bool(CWnd& owner)> track;
  };
  const Shape shapes[] = {
      {"the first sub-menu of a loaded menu",
       [&](CWnd& to) {
         CMenu menu;
         menu.LoadMenu(loaded);
         return menu.GetSubMenu(0)->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, 50, 50, &to) != FALSE;
       }},
      {"a loaded menu attached to the window, tracked from its sub-menu",
       [&](CWnd& to) {
         CMenu menu;
         menu.LoadMenu(loaded);
         menu.AttachTo(&window, WM_COMMAND);
         return menu.GetSubMenu(0)->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, 50, 50, &to) != FALSE;
       }},
      {"a pop-up in a pop-up, tracked from the inner one",
       [&](CWnd& to) {
         auto inner = std::make_unique<CMenu>();
         inner->CreatePopupMenu();
         inner->AppendMenu(MF_STRING, 32822, "Properties...");
         CMenu menu;
         menu.CreatePopupMenu();
         menu.AppendMenu(MF_POPUP, std::move(inner), "");
         return menu.GetSubMenu(0)->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, 50, 50, &to) != FALSE;
       }},
      {"a pop-up of the window's own bar",
       [&](CWnd& to) {
         return bar.GetSubMenu(0)->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, 50, 50, &to) != FALSE;
       }},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.what);
    owner.commands.clear();
    window.commands.clear();
    for (UINT chosen : {32822u, 0u, 32822u, 32776u}) {  // 0: left without a choice
      const PopupMenuResponder responder = SetPopupMenuResponder([chosen](const CMenu&) { return chosen; });
      EXPECT_TRUE(shape.track(owner));
      SetPopupMenuResponder(responder);
      QCoreApplication::processEvents();
      EXPECT_EQ(Arrangement(window.GetWidget()), before);
    }
    EXPECT_EQ(owner.commands, (std::vector<UINT>{32822, 32822, 32776}));
    EXPECT_TRUE(window.commands.empty()) << "a command went to the window, not to the owner";
    EXPECT_TRUE(bar.Choose(32776));
    EXPECT_EQ(window.commands, std::vector<UINT>{32776}) << "the bar's commands go to its window again";
  }
}

// GetDlgItem keeps its answers between calls: each case changes the tree after a lookup
// and expects the answer a fresh search of the descendants gives.
TEST_F(WindowTest, DlgItemsFollowControlsAddedRenumberedMovedAndDestroyed) {
  CStatic first, nested, later;
  CWnd box;
  ASSERT_TRUE(first.Create("first", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &wnd, 100));
  EXPECT_EQ(wnd.GetDlgItem(100), &first);
  EXPECT_EQ(wnd.GetDlgItem(200), nullptr);

  ASSERT_TRUE(later.Create("later", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &wnd, 200));
  EXPECT_EQ(wnd.GetDlgItem(200), &later) << "a control added after a miss";

  first.GetWidget()->setProperty("veltraneCtrlId", 300);
  EXPECT_EQ(wnd.GetDlgItem(100), nullptr) << "renumbered";
  EXPECT_EQ(wnd.GetDlgItem(300), &first);

  ASSERT_TRUE(box.CreateEx(0, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 50), &wnd, 400));
  ASSERT_TRUE(nested.Create("nested", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &box, 300));
  EXPECT_EQ(wnd.GetDlgItem(300), &first) << "the first of two in search order";
  first.GetWidget()->setParent(nullptr);
  EXPECT_EQ(wnd.GetDlgItem(300), &nested) << "the first moved out of the window";
  EXPECT_EQ(box.GetDlgItem(300), &nested);

  box.DestroyWindow();
  EXPECT_EQ(wnd.GetDlgItem(300), nullptr) << "gone with its parent";
  EXPECT_EQ(wnd.GetDlgItem(400), nullptr);
  later.DestroyWindow();
  EXPECT_EQ(wnd.GetDlgItem(200), nullptr);
}

// Each row: the ticks the program gives, then whether the item shows a tick (and a box at
// all) after the operator chose it twice.
TEST_F(WindowTest, AMenuItemShowsATickOnlyWhileTheProgramTicksIt) {
  CMenu menu;
  menu.LoadMenu({{0, "&File", {{32776, "Save..."}, {32777, "Mapfile Information..."}}}});
  ASSERT_TRUE(wnd.SetMenu(&menu));
  QMenu* file = menu.GetSubMenu(0)->GetQMenu();
  const auto shows = [&](int position) {
    const QAction* action = file->actions().at(position);
    return std::pair{action->isCheckable(), action->isChecked()};
  };
  EXPECT_EQ(shows(0), std::pair(false, false)) << "no box before anything";

  struct Case {
    UINT flags;
    bool ticked;
  };
  for (const Case& c : {Case{MF_UNCHECKED, false}, Case{MF_CHECKED, true}, Case{MF_UNCHECKED, false}}) {
    menu.CheckMenuItem(32777, MF_BYCOMMAND | c.flags);
    for (int choice = 0; choice < 2; ++choice) {
      EXPECT_TRUE(menu.Choose(32776));
      EXPECT_TRUE(menu.Choose(32777));
      EXPECT_EQ(shows(0), std::pair(false, false)) << "choosing never ticks an item";
      EXPECT_EQ(shows(1), std::pair(c.ticked, c.ticked)) << "the program's tick stays";
      EXPECT_EQ(menu.CheckMenuItem(32777, MF_BYCOMMAND | c.flags), c.ticked ? MF_CHECKED : MF_UNCHECKED);
    }
  }
  EXPECT_EQ(wnd.commands.size(), 6u);
}

// A picture given to an item stands in for its tick: the unchecked one while the program
// has not ticked it, the checked one while it has.
TEST_F(WindowTest, AMenuItemShowsItsPictureInPlaceOfItsTick) {
  CMenu menu;
  menu.LoadMenu({{0, "&File", {{32771, "Load Mapfile..."}, {32772, "Open Neural Channel..."}}}});
  ASSERT_TRUE(wnd.SetMenu(&menu));
  const auto filled = [](QColor colour) {
    QImage picture(16, 15, QImage::Format_ARGB32);
    picture.fill(colour);
    return picture;
  };
  ASSERT_TRUE(menu.SetMenuItemBitmaps(32771, MF_BYCOMMAND, filled(Qt::red), filled(Qt::blue)));
  EXPECT_FALSE(menu.SetMenuItemBitmaps(32999, MF_BYCOMMAND, filled(Qt::red), filled(Qt::blue)));
  QMenu* file = menu.GetSubMenu(0)->GetQMenu();
  const auto shown = [&](int position) -> QColor {
    const QIcon icon = file->actions().at(position)->icon();
    if (icon.isNull()) return {};
    return icon.pixmap(QSize(16, 15)).toImage().pixelColor(8, 7);
  };
  EXPECT_EQ(shown(0), QColor(Qt::red));
  EXPECT_FALSE(shown(1).isValid()) << "an item without pictures shows none";
  for (const auto& [flags, colour] : {std::pair{MF_CHECKED, Qt::blue}, std::pair{MF_UNCHECKED, Qt::red}}) {
    menu.CheckMenuItem(32771, MF_BYCOMMAND | flags);
    EXPECT_EQ(shown(0), QColor(colour));
    EXPECT_TRUE(menu.Choose(32771));
    EXPECT_EQ(shown(0), QColor(colour)) << "choosing keeps the picture of the program's tick";
  }
}

// The exit command of a File menu closes the window as its close box does, also where the
// program has no handler of its own for it.
TEST_F(WindowTest, TheExitCommandClosesTheWindow) {
  CMenu menu;
  menu.LoadMenu({{0, "&File", {{kAppExitCommand, "E&xit"}}}});
  ASSERT_TRUE(wnd.SetMenu(&menu));
  wnd.ShowWindow(SW_SHOW);
  EXPECT_TRUE(menu.Choose(kAppExitCommand));
  EXPECT_TRUE(PumpUntil([&] { return !wnd.IsWindow(); }));
}

TEST(Monitors, APointOffEveryMonitorBelongsToTheNearestOne) {
  const std::vector<MonitorInfo> monitors = {
      {CRect(0, 0, 1920, 1080), CRect(0, 0, 1920, 1040), true},
      {CRect(1920, 0, 3200, 1024), CRect(1920, 0, 3200, 1024), false},
  };
  struct Case {
    CPoint point;
    LONG expectedLeft;
  };
  for (const Case& c : {Case{{100, 100}, 0}, Case{{1920, 10}, 1920}, Case{{5000, 500}, 1920},
                        Case{{-300, 2000}, 0}, Case{{1919, 1079}, 0}}) {
    const auto monitor = MonitorFromPoint(c.point, monitors);
    ASSERT_TRUE(monitor);
    EXPECT_EQ(monitor->rcMonitor.left, c.expectedLeft) << c.point.x << "," << c.point.y;
  }
  EXPECT_FALSE(MonitorFromPoint({0, 0}, {}));
}

// A frame made or saved for a larger screen, on this one's work areas (a panel along the top
// of the left one): one no larger than its nearest area stays as it is; one larger is made
// the area's size at most, no smaller than it can be, and moved onto it no further than it must.
TEST(FramePlacement, AFrameLargerThanItsWorkAreaIsFittedToIt) {
  using platform::ui::detail::FrameFittedToWorkArea;
  const std::vector<QRect> areas = {QRect(0, 30, 1024, 738), QRect(1024, 0, 1600, 1000)};
  struct Case {
    const char* name;
    QRect frame;
    QSize smallest;
    std::optional<QRect> expected;
  } cases[] = {
      {"fits", QRect(100, 100, 900, 600), QSize(), std::nullopt},
      {"across two areas, no larger than the nearest", QRect(600, 400, 900, 600), QSize(), std::nullopt},
      {"too wide", QRect(50, 40, 1329, 600), QSize(), QRect(0, 40, 1024, 600)},
      {"too high", QRect(50, 100, 800, 830), QSize(), QRect(50, 30, 800, 738)},
      {"too large both ways", QRect(0, 0, 1202, 803), QSize(), QRect(0, 30, 1024, 738)},
      {"no smaller than it can be", QRect(0, 0, 1202, 803), QSize(1100, 500), QRect(0, 30, 1100, 738)},
      {"of fixed size", QRect(20, 20, 1202, 803), QSize(1202, 803), QRect(0, 30, 1202, 803)},
      {"on the larger area", QRect(1500, 200, 1700, 900), QSize(), QRect(1024, 100, 1600, 900)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FrameFittedToWorkArea(c.frame, c.smallest, areas), c.expected);
  }
}

}  // namespace
