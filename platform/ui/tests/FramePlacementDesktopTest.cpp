// A top-level window's place under a real window manager (X under openbox), as a program
// reads it to save it: a window hidden as it closes still has the frame it was shown with
// once the manager has let it go, and a maximised window has the normal frame it goes back
// to, also when it was shown maximised at once with the frame it was given before. A window
// opens whole on the work area (fitted to it when larger), stays whole on it as its program
// grows it, and keeps the frame's place whoever moved it.

#include "platform/ui/Ui.h"
#include "platform/ui/testing/Desktop.h"
#include "platform/ui/testing/UiTest.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <signal.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace frame_placement_desktop_test {
namespace {

using platform::ui::testing::Desktop;
using platform::ui::testing::FrameExtents;
using platform::ui::testing::ScreenRect;
using platform::ui::testing::TestApplication;
using platform::ui::testing::ToString;
using platform::ui::testing::XWindow;

constexpr int kLimitMs = 60000;

void Pump() { QCoreApplication::processEvents(QEventLoop::AllEvents, 20); }
bool WaitFor(const std::function<bool()>& condition) {
  return platform::ui::testing::WaitFor(condition, kLimitMs, Pump);
}

ScreenRect ToScreen(const CRect& rect) { return {rect.left, rect.top, rect.Width(), rect.Height()}; }
ScreenRect WindowRect(const CWnd& window) {
  CRect rect;
  window.GetWindowRect(&rect);
  return ToScreen(rect);
}
XWindow Id(const CWnd& window) { return window.GetWidget()->winId(); }

// The frame comes to rest at `frame`: there, and still there a while later (the window
// manager's and the window's own last moves done).
bool ComesToRestAt(const Desktop& desktop, XWindow window, const ScreenRect& frame) {
  QElapsedTimer there;
  return WaitFor([&] {
    if (!(desktop.OuterRect(window) == frame)) {
      there.invalidate();
      return false;
    }
    if (!there.isValid()) there.start();
    return there.elapsed() >= 1500;
  });
}

// The frame the window manager first shows a window just shown with, before the window's
// program has taken in anything of it: this process's events wait meanwhile (as a loaded
// machine's program does), and the frame, which nothing moves, is read once it stands.
ScreenRect FirstFrame(const Desktop& desktop, XWindow window) {
  std::optional<ScreenRect> seen;
  platform::ui::testing::WaitFor(platform::ui::testing::HeldFor(
                                     [&] {
                                       const bool same = desktop.Framed(window) && seen == desktop.ShownFrame(window);
                                       seen = desktop.ShownFrame(window);
                                       return same;
                                     },
                                     500),
                                 kLimitMs);
  return desktop.ShownFrame(window);
}

const DialogTemplate kFixedTemplate{
    611, "Fixed dialog", 160, 80, {{IDCANCEL, ControlKind::PushButton, "Cancel", 60, 50, 40, 14}}};

struct Case {
  const char* name;
  std::function<std::unique_ptr<CWnd>()> make;
  std::function<void(CWnd&)> hide;
};

// As a dialog ends (hidden, then destroyed) and as a frame is hidden: the place read after
// the window manager took the frame away is the frame's outer rectangle it had.
TEST(FramePlacementDesktop, AHiddenWindowKeepsTheFrameItWasShownWith) {
  TestApplication();
  Desktop desktop;
  ASSERT_TRUE(desktop.WindowManagerRunning());
  const Case cases[] = {
      {"a dialog of fixed size",
       [] {
         auto dialog = std::make_unique<CDialog>(kFixedTemplate);
         EXPECT_TRUE(dialog->Create(nullptr));
         return std::unique_ptr<CWnd>(std::move(dialog));
       },
       [](CWnd& window) { static_cast<CDialog&>(window).EndDialog(IDCANCEL); }},
      {"a frame",
       [] {
         auto frame = std::make_unique<CWnd>();
         EXPECT_TRUE(frame->CreateEx(0, "Sized frame", WS_OVERLAPPEDWINDOW, CRect(80, 80, 480, 380), nullptr, 0));
         frame->ShowWindow(SW_SHOW);
         return frame;
       },
       [](CWnd& window) { window.ShowWindow(SW_HIDE); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<CWnd> window = c.make();
    const XWindow id = Id(*window);
    ASSERT_TRUE(WaitFor([&] { return desktop.Framed(id); }));
    const ScreenRect shown = desktop.OuterRect(id);
    const ScreenRect target{420, 180, shown.width, shown.height};
    ASSERT_TRUE(desktop.MoveOuterUntilThere(id, target, kLimitMs, Pump))
        << "the window is at " << ToString(desktop.OuterRect(id));
    ASSERT_TRUE(WaitFor([&] { return WindowRect(*window) == target; })) << "reads " << ToString(WindowRect(*window));

    c.hide(*window);
    // Let go by the window manager, and Qt has seen its frame go.
    ASSERT_TRUE(WaitFor([&] {
      return !desktop.Viewable(id) && window->GetWidget()->windowHandle() &&
             window->GetWidget()->windowHandle()->frameMargins().isNull();
    }));
    EXPECT_EQ(WindowRect(*window), target);

    // Moved while hidden, it keeps its frame's size.
    window->SetWindowPos(nullptr, 60, 70, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_EQ(WindowRect(*window), (ScreenRect{60, 70, target.width, target.height}));
    window->DestroyWindow();
  }
}

WINDOWPLACEMENT PlacementOf(const CWnd& window) {
  WINDOWPLACEMENT placement;
  EXPECT_TRUE(window.GetWindowPlacement(&placement));
  return placement;
}

// Maximised by the user from its normal frame: the normal frame is the one it had, and
// the one it goes back to.
TEST(FramePlacementDesktop, AMaximisedWindowKeepsItsNormalFrame) {
  TestApplication();
  Desktop desktop;
  CWnd frame;
  ASSERT_TRUE(frame.CreateEx(0, "Maximised frame", WS_OVERLAPPEDWINDOW, CRect(80, 80, 480, 380), nullptr, 0));
  frame.ShowWindow(SW_SHOW);
  const XWindow id = Id(frame);
  ASSERT_TRUE(WaitFor([&] { return desktop.Framed(id); }));
  const ScreenRect normal{230, 140, 520, 410};
  ASSERT_TRUE(desktop.MoveOuterUntilThere(id, normal, kLimitMs, Pump)) << "at " << ToString(desktop.OuterRect(id));
  ASSERT_TRUE(WaitFor([&] { return WindowRect(frame) == normal; }));

  ASSERT_TRUE(desktop.MaximizeUntilDone(id, true, kLimitMs, Pump));
  ASSERT_TRUE(WaitFor([&] {
    return desktop.Maximized(id) && frame.IsZoomed() && desktop.OuterRect(id).width > normal.width &&
           WindowRect(frame) == desktop.OuterRect(id);
  }));
  const WINDOWPLACEMENT placement = PlacementOf(frame);
  EXPECT_EQ(placement.showCmd, UINT(SW_SHOWMAXIMIZED));
  EXPECT_EQ(ToScreen(placement.rcNormalPosition), normal);

  ASSERT_TRUE(desktop.MaximizeUntilDone(id, false, kLimitMs, Pump));
  EXPECT_TRUE(ComesToRestAt(desktop, id, normal)) << "back at " << ToString(desktop.OuterRect(id));
  EXPECT_EQ(PlacementOf(frame).showCmd, UINT(SW_SHOWNORMAL));
  EXPECT_EQ(ToScreen(PlacementOf(frame).rcNormalPosition), normal);
}

const DialogTemplate kSizableTemplate{
    612, "Sizable dialog", 160, 80, {{IDCANCEL, ControlKind::PushButton, "Cancel", 60, 50, 40, 14}}};

// A dialog the user sizes, whose program restores its saved placement as it starts, and then
// perhaps gives it another frame (a workspace entry's).
class SizableDialog : public CDialog {
 public:
  SizableDialog(const WINDOWPLACEMENT& placement, std::optional<CRect> then)
      : CDialog(kSizableTemplate), placement_(placement), then_(then) {}

 protected:
  BOOL OnInitDialog() override {
    GetWidget()->setMinimumSize(GetWidget()->size());
    GetWidget()->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    SetWindowPlacement(&placement_);
    if (then_) SetWindowRect(*then_);
    return CDialog::OnInitDialog();
  }

 private:
  WINDOWPLACEMENT placement_;
  std::optional<CRect> then_;
};

CRect ToCRect(const ScreenRect& rect) {
  return CRect(rect.left, rect.top, rect.left + rect.width, rect.top + rect.height);
}

// The window manager says that a maximised window is no longer maximised, and its program
// hears it before the manager's frame for the window shown normally (a loaded manager sends
// them apart; held still here, its word is said for it): the window's normal frame is still
// the one it goes back to, never its maximised client area in the frame to come.
TEST(FramePlacementDesktop, AWindowNoLongerMaximisedBeforeItsFrameKeepsItsNormalFrame) {
  TestApplication();
  Desktop desktop;
  ASSERT_NE(desktop.WindowManagerPid(), 0) << "the window manager names no process";
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const ScreenRect whole{area.left(), area.top(), area.width(), area.height()};
  struct Maximised {
    const char* name;
    bool shownMaximised;  // shown so with its normal frame given before, else maximised by the user
    ScreenRect normal;
  } cases[] = {{"maximised by the user", false, {210, 130, 530, 400}},
               {"covering the work area, maximised by the user", false, whole},
               {"shown maximised", true, {210, 130, 530, 400}}};
  for (const Maximised& c : cases) {
    SCOPED_TRACE(c.name);
    const ScreenRect& normal = c.normal;
    CWnd frame;
    ASSERT_TRUE(frame.CreateEx(0, c.name, WS_OVERLAPPEDWINDOW, CRect(80, 80, 480, 380), nullptr, 0));
    const XWindow id = Id(frame);
    frame.SetWindowRect(ToCRect(normal));
    // The margins of the frame round a window of its kind shown normally.
    FrameExtents margins;
    if (c.shownMaximised) {
      CWnd other;
      ASSERT_TRUE(other.CreateEx(0, "Shown normally", WS_OVERLAPPEDWINDOW, CRect(80, 80, 480, 380), nullptr, 0));
      other.ShowWindow(SW_SHOW);
      ASSERT_TRUE(WaitFor([&] { return desktop.Framed(Id(other)); }));
      margins = desktop.Extents(Id(other));
      other.DestroyWindow();
      frame.ShowWindow(SW_SHOWMAXIMIZED);
    } else {
      frame.ShowWindow(SW_SHOW);
      ASSERT_TRUE(ComesToRestAt(desktop, id, normal)) << "at " << ToString(desktop.OuterRect(id));
      margins = desktop.Extents(id);
      ASSERT_TRUE(desktop.MaximizeUntilDone(id, true, kLimitMs, Pump));
    }
    ASSERT_TRUE(WaitFor([&] { return desktop.Framed(id) && desktop.Maximized(id) && frame.IsZoomed(); }));
    ASSERT_EQ(ToScreen(PlacementOf(frame).rcNormalPosition), normal);
    {
      const platform::ui::testing::WindowManagerHeld held(desktop.WindowManagerPid());
      desktop.SayNoLongerMaximised(id, margins);
      ASSERT_TRUE(WaitFor([&] { return !frame.IsZoomed(); }));
      const WINDOWPLACEMENT placement = PlacementOf(frame);
      EXPECT_EQ(placement.showCmd, UINT(SW_SHOWNORMAL));
      EXPECT_EQ(ToScreen(placement.rcNormalPosition), normal);
      frame.DestroyWindow();
    }
  }
}

// Whether anything of the window (its frame's keeper, say) still looks at it now and then.
bool LookedAtNowAndThen(const CWnd& window) {
  for (const QTimer* timer : window.GetWidget()->findChildren<QTimer*>())
    if (timer->isActive()) return true;
  return false;
}

// Given back across only, a window is as high as the work area. As the window manager gives
// it back down too, it says first that the window is maximised neither way and gives the
// frame after; a loaded program may look at its window in between, while it still reads as
// high as the work area. A place asked then reaches the manager after its restore and puts
// the window back as high as the work area: it comes back to its normal frame, and keeps it.
// So does a window shown maximised before the manager framed it, whose normal frame the
// manager was given with margins only guessed: the keeper places it in between, and the
// manager's restore reaches the window after that placement.
TEST(FramePlacementDesktop, AWindowGivenBackAcrossAndThenDownComesBackToItsNormalFrame) {
  TestApplication();
  Desktop desktop;
  ASSERT_NE(desktop.WindowManagerPid(), 0) << "the window manager names no process";
  const ScreenRect normal{210, 130, 530, 400};
  for (const bool framedLate : {false, true}) {
    SCOPED_TRACE(framedLate ? "shown maximised before it was framed" : "shown maximised with its frame known");
    if (!framedLate) {
      CWnd other;
      ASSERT_TRUE(other.CreateEx(0, "Shown normally", WS_OVERLAPPEDWINDOW, CRect(80, 80, 480, 380), nullptr, 0));
      other.ShowWindow(SW_SHOW);
      ASSERT_TRUE(WaitFor([&] { return desktop.Framed(Id(other)); }));
      other.DestroyWindow();
    }
    CWnd frame;
    ASSERT_TRUE(frame.CreateEx(0, "Given back across", WS_OVERLAPPEDWINDOW, CRect(80, 80, 480, 380), nullptr, 0));
    const XWindow id = Id(frame);
    frame.SetWindowRect(ToCRect(normal));
    {
      std::optional<platform::ui::testing::WindowManagerHeld> held;
      if (framedLate) held.emplace(desktop.WindowManagerPid());
      frame.ShowWindow(SW_SHOWMAXIMIZED);
    }
    ASSERT_TRUE(WaitFor([&] { return desktop.Framed(id) && desktop.Maximized(id) && frame.IsZoomed(); }));

    using Direction = Desktop::Direction;
    desktop.Maximize(id, false, Direction::Across);
    ASSERT_TRUE(WaitFor([&] {
      return !desktop.Maximized(id, Direction::Across) && desktop.Maximized(id, Direction::Down) && !frame.IsZoomed() &&
             WindowRect(frame) == desktop.OuterRect(id) && desktop.OuterRect(id).height > normal.height;
    })) << "given back across, at "
        << ToString(desktop.OuterRect(id));
    const FrameExtents margins = desktop.Extents(id);
    {
      const platform::ui::testing::WindowManagerHeld held(desktop.WindowManagerPid());
      desktop.Maximize(id, false, Direction::Down);
      desktop.SayNoLongerMaximised(id, margins);
      // The window is looked at while the manager's frame is on its way: by the looks it had
      // due (until its keeper has placed it, or has nothing more to look at), and as it is
      // painted.
      ASSERT_TRUE(WaitFor([&] { return WindowRect(frame) == normal || !LookedAtNowAndThen(frame); }));
      frame.GetWidget()->repaint();
      for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
    }
    EXPECT_TRUE(ComesToRestAt(desktop, id, normal)) << "back at " << ToString(desktop.OuterRect(id));
    EXPECT_EQ(ToScreen(PlacementOf(frame).rcNormalPosition), normal);
    frame.DestroyWindow();
  }
}

// As a program comes back maximised: its saved normal frame given before it is shown, then
// shown maximised (a frame by its application's show command, a dialog by the placement it
// restored before it shows). The normal frame stays what it was given last, and is where it
// goes back to.
TEST(FramePlacementDesktop, AWindowShownMaximisedGoesBackToTheFrameItWasGiven) {
  TestApplication();
  Desktop desktop;
  const ScreenRect normal{250, 160, 640, 470};
  const auto dialog = [&](const CRect& restored, std::optional<CRect> then) {
    WINDOWPLACEMENT placement;
    placement.showCmd = SW_SHOWMAXIMIZED;
    placement.rcNormalPosition = restored;
    auto window = std::make_unique<SizableDialog>(placement, then);
    EXPECT_TRUE(window->Create(nullptr));
    return std::unique_ptr<CWnd>(std::move(window));
  };
  struct Shown {
    const char* name;
    std::function<std::unique_ptr<CWnd>()> make;
    // The program takes in nothing of the window manager's until the window is un-maximised.
    bool takenInLate = false;
  } cases[] = {
      {"a frame",
       [&] {
         auto frame = std::make_unique<CWnd>();
         EXPECT_TRUE(frame->CreateEx(0, "Shown maximised", WS_OVERLAPPEDWINDOW, CRect(80, 80, 480, 380), nullptr, 0));
         frame->SetWindowRect(ToCRect(normal));
         frame->ShowWindow(SW_SHOWMAXIMIZED);
         return frame;
       }},
      {"a frame given another frame after its placement",
       [&] {
         auto frame = std::make_unique<CWnd>();
         EXPECT_TRUE(frame->CreateEx(0, "Shown maximised", WS_OVERLAPPEDWINDOW, CRect(80, 80, 480, 380), nullptr, 0));
         WINDOWPLACEMENT placement;
         placement.showCmd = SW_SHOWMAXIMIZED;
         placement.rcNormalPosition = CRect(90, 70, 500, 400);
         frame->SetWindowPlacement(&placement);
         frame->SetWindowRect(ToCRect(normal));
         frame->ShowWindow(SW_SHOWMAXIMIZED);
         return frame;
       }},
      {"a sizable dialog", [&] { return dialog(ToCRect(normal), std::nullopt); }},
      {"a sizable dialog given another frame before it shows",
       [&] { return dialog(CRect(90, 70, 500, 400), ToCRect(normal)); }},
      // The window manager answers nothing while the dialog shows (as a loaded desktop may
      // answer late): the dialog is mapped with margins it could only guess.
      {"a sizable dialog given another frame before it shows, framed late",
       [&] {
         EXPECT_NE(desktop.WindowManagerPid(), 0) << "the window manager names no process";
         const platform::ui::testing::WindowManagerHeld held(desktop.WindowManagerPid());
         return dialog(CRect(90, 70, 500, 400), ToCRect(normal));
       }},
      {"a sizable dialog given another frame before it shows, taken in late",
       [&] { return dialog(CRect(90, 70, 500, 400), ToCRect(normal)); }, true},
  };
  for (const Shown& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<CWnd> window = c.make();
    const XWindow id = Id(*window);
    if (c.takenInLate) {
      // As on a loaded desktop, the program learns of the frame it was shown with, maximised,
      // and of its restore at once.
      ASSERT_TRUE(platform::ui::testing::WaitFor([&] { return desktop.Framed(id) && desktop.Maximized(id); }, kLimitMs))
          << "shown at " << ToString(desktop.OuterRect(id));
      ASSERT_TRUE(desktop.MaximizeUntilDone(id, false, kLimitMs));
    } else {
      ASSERT_TRUE(WaitFor([&] { return desktop.Framed(id) && desktop.Maximized(id); }))
          << "shown at " << ToString(desktop.OuterRect(id));
      const WINDOWPLACEMENT placement = PlacementOf(*window);
      EXPECT_EQ(placement.showCmd, UINT(SW_SHOWMAXIMIZED));
      EXPECT_EQ(ToScreen(placement.rcNormalPosition), normal);
      ASSERT_TRUE(desktop.MaximizeUntilDone(id, false, kLimitMs, Pump));
    }
    EXPECT_TRUE(ComesToRestAt(desktop, id, normal)) << "back at " << ToString(desktop.OuterRect(id));
    EXPECT_EQ(ToScreen(PlacementOf(*window).rcNormalPosition), normal);
    window->DestroyWindow();
  }
}

// A window made or saved for a screen larger than this one: one the user can size is made to
// fit the work area as it opens (also when its program would have it larger still, and when
// it goes back from maximised to a normal frame given before it was shown), and one of fixed
// size keeps its size with its top-left corner on the work area. Shown maximised, it covers
// the work area and no more, whatever smallest size its program gave it.
TEST(FramePlacementDesktop, AWindowLargerThanTheWorkAreaOpensFittedToIt) {
  TestApplication();
  Desktop desktop;
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const ScreenRect whole{area.left(), area.top(), area.width(), area.height()};
  const ScreenRect larger{area.left() + 40, area.top() + 30, area.width() + 300, area.height() + 60};
  const auto frame = [](const char* title) {
    auto window = std::make_unique<CWnd>();
    EXPECT_TRUE(window->CreateEx(0, title, WS_OVERLAPPEDWINDOW, CRect(80, 80, 480, 380), nullptr, 0));
    return window;
  };
  // Whole on the work area; of fixed size, its client area's size and the frame round it.
  const auto fixedFrame = [&](const Desktop& desktop, XWindow id) {
    const FrameExtents extents = desktop.Extents(id);
    return ScreenRect{area.left(), area.top(), larger.width + extents.left + extents.right,
                      larger.height + extents.top + extents.bottom};
  };
  const auto wholeArea = [&](const Desktop&, XWindow) { return whole; };
  struct Fitted {
    const char* name;
    std::function<std::unique_ptr<CWnd>()> make;
    bool maximised;  // shown maximised, then restored
    std::function<ScreenRect(const Desktop&, XWindow)> expected;
  } cases[] = {
      {"made larger, placed by nobody",
       [&] {
         auto window = frame("Made larger");
         window->SetWindowPos(nullptr, 0, 0, larger.width, larger.height, SWP_NOMOVE | SWP_NOZORDER);
         window->ShowWindow(SW_SHOW);
         return window;
       },
       false, wholeArea},
      {"made with a smallest size larger than the work area",
       [&] {
         auto window = frame("Smallest larger");
         window->GetWidget()->setMinimumSize(larger.width, larger.height);
         window->ShowWindow(SW_SHOW);
         return window;
       },
       false, wholeArea},
      {"saved larger",
       [&] {
         auto window = frame("Saved larger");
         window->SetWindowRect(ToCRect(larger));
         window->ShowWindow(SW_SHOW);
         return window;
       },
       false, wholeArea},
      {"saved larger, shown maximised",
       [&] {
         auto window = frame("Saved larger, maximised");
         window->SetWindowRect(ToCRect(larger));
         window->ShowWindow(SW_SHOWMAXIMIZED);
         return window;
       },
       true, wholeArea},
      {"made with a smallest size larger than the work area, shown maximised",
       [&] {
         auto window = frame("Smallest larger, maximised");
         window->GetWidget()->setMinimumSize(larger.width, larger.height);
         window->ShowWindow(SW_SHOWMAXIMIZED);
         return window;
       },
       true, wholeArea},
      {"of fixed size",
       [&] {
         auto window = frame("Fixed larger");
         window->GetWidget()->setFixedSize(larger.width, larger.height);
         window->SetWindowPos(nullptr, larger.left, larger.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
         window->ShowWindow(SW_SHOW);
         return window;
       },
       false, fixedFrame},
  };
  for (const Fitted& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<CWnd> window = c.make();
    const XWindow id = Id(*window);
    if (!c.maximised) {
      const ScreenRect first = FirstFrame(desktop, id);
      EXPECT_TRUE(c.expected(desktop, id).width > whole.width ? first.left == whole.left && first.top == whole.top
                                                              : platform::ui::testing::Inside(first, whole))
          << "first shown at " << ToString(first);
    }
    ASSERT_TRUE(WaitFor([&] { return desktop.Framed(id) && desktop.Maximized(id) == c.maximised; }));
    if (c.maximised) {
      // Maximised, it covers the work area and no more.
      EXPECT_TRUE(ComesToRestAt(desktop, id, whole)) << "maximised at " << ToString(desktop.OuterRect(id));
      ASSERT_TRUE(desktop.MaximizeUntilDone(id, false, kLimitMs, Pump));
    }
    const ScreenRect expected = c.expected(desktop, id);
    EXPECT_TRUE(ComesToRestAt(desktop, id, expected))
        << "at " << ToString(desktop.OuterRect(id)) << ", not at " << ToString(expected);
    window->DestroyWindow();
  }
}

// A frame saved on a larger screen, partly past this one's work area: it opens whole on the
// work area, moved no further than it must, at the size it was given (also when it goes back
// from maximised to that frame).
TEST(FramePlacementDesktop, AWindowPlacedPartlyOffTheWorkAreaOpensWholeOnIt) {
  TestApplication();
  Desktop desktop;
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const auto frame = [](const char* title, const ScreenRect& saved, int show) {
    auto window = std::make_unique<CWnd>();
    EXPECT_TRUE(window->CreateEx(0, title, WS_OVERLAPPEDWINDOW, CRect(80, 80, 480, 380), nullptr, 0));
    window->SetWindowRect(ToCRect(saved));
    window->ShowWindow(show);
    return window;
  };
  const int right = area.left() + area.width(), bottom = area.top() + area.height();
  struct Partly {
    const char* name;
    ScreenRect saved;
    int show;
    ScreenRect expected;
  } cases[] = {
      {"past the right and bottom edges", {right - 300, bottom - 200, 560, 430}, SW_SHOW,
       {right - 560, bottom - 430, 560, 430}},
      {"past the left and top edges", {area.left() - 150, area.top() - 90, 520, 410}, SW_SHOW,
       {area.left(), area.top(), 520, 410}},
      {"past the bottom edge, shown maximised", {area.left() + 200, bottom - 100, 540, 420}, SW_SHOWMAXIMIZED,
       {area.left() + 200, bottom - 420, 540, 420}},
  };
  const ScreenRect whole{area.left(), area.top(), area.width(), area.height()};
  for (const Partly& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<CWnd> window = frame(c.name, c.saved, c.show);
    const XWindow id = Id(*window);
    const bool maximised = c.show == SW_SHOWMAXIMIZED;
    if (!maximised) {
      const ScreenRect first = FirstFrame(desktop, id);
      EXPECT_TRUE(platform::ui::testing::Inside(first, whole)) << "first shown at " << ToString(first);
    }
    ASSERT_TRUE(WaitFor([&] { return desktop.Framed(id) && desktop.Maximized(id) == maximised; }));
    if (maximised) {
      ASSERT_TRUE(desktop.MaximizeUntilDone(id, false, kLimitMs, Pump));
    }
    EXPECT_TRUE(ComesToRestAt(desktop, id, c.expected))
        << "at " << ToString(desktop.OuterRect(id)) << ", not at " << ToString(c.expected);
    EXPECT_EQ(WindowRect(*window), c.expected);
    window->DestroyWindow();
  }
}

// A dialog of fixed size shown, framed and moved low on the work area (40 pixels above its
// bottom): the frame it is at then, or nothing when it did not get there.
std::optional<ScreenRect> ShowLow(Desktop& desktop, CDialog& dialog, const QRect& area) {
  if (!dialog.Create(nullptr)) return std::nullopt;
  const XWindow id = Id(dialog);
  if (!WaitFor([&] { return desktop.Framed(id); })) return std::nullopt;
  const ScreenRect shown = desktop.OuterRect(id);
  const ScreenRect low{area.left() + 100, area.top() + area.height() - shown.height - 40, shown.width, shown.height};
  if (!desktop.MoveOuterUntilThere(id, low, kLimitMs, Pump) || !WaitFor([&] { return WindowRect(dialog) == low; })) {
    ADD_FAILURE() << "at " << ToString(desktop.OuterRect(id));
    return std::nullopt;
  }
  return low;
}

// A window shown whole that its program then makes larger without placing it (as a window
// laid out again once its program knows what it shows grows at its bottom) is moved back
// onto the work area as little as it must; one the program also placed keeps that place.
TEST(FramePlacementDesktop, AWindowItsProgramGrowsPastTheWorkAreaIsMovedBackOntoIt) {
  TestApplication();
  Desktop desktop;
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const int bottom = area.top() + area.height();
  struct Grown {
    const char* name;
    std::function<void(CWnd&)> grow;
    std::function<ScreenRect(const ScreenRect&)> expected;  // from the frame before it grew
  } cases[] = {
      {"grown at its bottom",
       [](CWnd& window) {
         QWidget* widget = window.GetWidget();
         widget->setFixedSize(widget->width(), widget->height() + 120);
       },
       [&](const ScreenRect& was) { return ScreenRect{was.left, bottom - was.height - 120, was.width, was.height + 120}; }},
      {"grown and placed by its program",
       [](CWnd& window) {
         CRect now;
         window.GetWindowRect(&now);
         window.SetWindowRect(CRect(now.left, now.top, now.right, now.bottom + 120));
       },
       [&](const ScreenRect& was) { return ScreenRect{was.left, was.top, was.width, was.height + 120}; }},
  };
  for (const Grown& c : cases) {
    SCOPED_TRACE(c.name);
    CDialog dialog(kFixedTemplate);
    const std::optional<ScreenRect> shownLow = ShowLow(desktop, dialog, area);
    ASSERT_TRUE(shownLow);
    const ScreenRect low = *shownLow;
    const XWindow id = Id(dialog);
    c.grow(dialog);
    const ScreenRect expected = c.expected(low);
    EXPECT_TRUE(ComesToRestAt(desktop, id, expected))
        << "at " << ToString(desktop.OuterRect(id)) << ", not at " << ToString(expected);
    dialog.DestroyWindow();
  }
}

// The frame a window shows once it has the size `size`, read while this process's events wait
// (as a loaded machine's program's do): the first that stands with that size.
std::optional<ScreenRect> FirstFrameSized(const Desktop& desktop, XWindow window, int width, int height) {
  std::optional<ScreenRect> seen;
  const bool stood = platform::ui::testing::WaitFor(platform::ui::testing::HeldFor(
                                                        [&] {
                                                          const ScreenRect now = desktop.ShownFrame(window);
                                                          const bool same = seen == now;
                                                          seen = now;
                                                          return same && now.width == width && now.height == height;
                                                        },
                                                        500),
                                                    kLimitMs);
  return stood ? seen : std::nullopt;
}

// A shown window its program sizes through the window (as a dialog grows a row at a time
// once it knows its buttons) without placing it is kept whole on the work area as it is
// sized: its frame never shows past the edge, not even while the program is busy before it
// sees the window manager's answer. One that still fits where it lay stays there.
TEST(FramePlacementDesktop, AShownWindowItsProgramSizesPastTheWorkAreaNeverShowsPastIt) {
  TestApplication();
  Desktop desktop;
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const int bottom = area.top() + area.height();
  const ScreenRect whole{area.left(), area.top(), area.width(), area.height()};
  struct Sized {
    const char* name;
    int grownBy;
    std::function<ScreenRect(const ScreenRect&)> expected;  // from the frame before it grew
  } cases[] = {
      {"grown past the bottom edge", 120,
       [&](const ScreenRect& was) {
         return ScreenRect{was.left, bottom - was.height - 120, was.width, was.height + 120};
       }},
      {"grown and still whole where it lay", 20,
       [](const ScreenRect& was) {
         return ScreenRect{was.left, was.top, was.width, was.height + 20};
       }},
  };
  for (const Sized& c : cases) {
    SCOPED_TRACE(c.name);
    CDialog dialog(kFixedTemplate);
    const std::optional<ScreenRect> shownLow = ShowLow(desktop, dialog, area);
    ASSERT_TRUE(shownLow);
    const ScreenRect low = *shownLow;
    const XWindow id = Id(dialog);
    const QWidget* widget = dialog.GetWidget();
    dialog.SetWindowPos(nullptr, 0, 0, widget->width(), widget->height() + c.grownBy, SWP_NOMOVE | SWP_NOZORDER);
    const ScreenRect expected = c.expected(low);
    const std::optional<ScreenRect> first = FirstFrameSized(desktop, id, expected.width, expected.height);
    ASSERT_TRUE(first) << "never shown at its new size; at " << ToString(desktop.ShownFrame(id));
    EXPECT_TRUE(platform::ui::testing::Inside(*first, whole)) << "first shown at " << ToString(*first);
    EXPECT_TRUE(ComesToRestAt(desktop, id, expected))
        << "at " << ToString(desktop.OuterRect(id)) << ", not at " << ToString(expected);
    dialog.DestroyWindow();
  }
}

// A dialog of fixed size its program places as it opens (a place saved), low on the work area.
class PlacedDialog : public CDialog {
 public:
  explicit PlacedDialog(int aboveTheBottom) : CDialog(kFixedTemplate), aboveTheBottom_(aboveTheBottom) {}

 protected:
  BOOL OnInitDialog() override {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    CRect rect;
    GetWindowRect(&rect);
    SetWindowPos(nullptr, area.left() + 100, area.top() + area.height() - rect.Height() - aboveTheBottom_, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
    return CDialog::OnInitDialog();
  }

 private:
  int aboveTheBottom_;
};

// Grown by its program before a loaded window manager has framed it (as the main program grows
// its window a row at a time once it knows its buttons), a window its program placed as it
// opened is framed whole on the work area from the first frame shown.
TEST(FramePlacementDesktop, AWindowGrownBeforeItIsFramedShowsWholeFromTheFirst) {
  TestApplication();
  Desktop desktop;
  ASSERT_NE(desktop.WindowManagerPid(), 0) << "the window manager names no process";
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const ScreenRect whole{area.left(), area.top(), area.width(), area.height()};
  constexpr int kGrownBy = 120;
  PlacedDialog dialog(80);
  std::optional<platform::ui::testing::WindowManagerHeld> held(desktop.WindowManagerPid());
  ASSERT_TRUE(dialog.Create(nullptr));
  const QWidget* widget = dialog.GetWidget();
  const QSize grown(widget->width(), widget->height() + kGrownBy);
  for (int row = 0; row < 4; ++row)
    dialog.SetWindowPos(nullptr, 0, 0, widget->width(), widget->height() + kGrownBy / 4, SWP_NOMOVE | SWP_NOZORDER);
  ASSERT_EQ(widget->size(), grown);
  Pump();
  held.reset();
  const XWindow id = Id(dialog);
  const ScreenRect first = FirstFrame(desktop, id);
  EXPECT_TRUE(platform::ui::testing::Inside(first, whole)) << "first shown at " << ToString(first);
  ASSERT_TRUE(WaitFor([&] { return desktop.Framed(id); }));
  EXPECT_TRUE(WaitFor([&] { return platform::ui::testing::Inside(desktop.OuterRect(id), whole); }))
      << "at " << ToString(desktop.OuterRect(id));
  dialog.DestroyWindow();
}

// Moved by another program, a window goes where the user drags it next and back there from
// maximised: its place is its frame's, whoever moved it last. Its program had placed it once
// it was shown (as programs place their windows once they know what they show), and the
// other program names the frame's corner (as a pager, or wmctrl, does) or asks as a
// configure request does.
TEST(FramePlacementDesktop, AWindowMovedByAnotherProgramIsDraggedAndRestoredWhereTheUserPutsIt) {
  TestApplication();
  Desktop desktop;
  struct Mover {
    const char* name;
    std::function<void(XWindow, const ScreenRect&)> move;
  } movers[] = {
      {"a request naming the frame's corner", [&](XWindow id, const ScreenRect& to) { desktop.MoveOuter(id, to); }},
      {"a configure request", [&](XWindow id, const ScreenRect& to) { desktop.RequestMove(id, to.left, to.top); }},
  };
  struct Kind {
    const char* name;
    std::function<std::unique_ptr<CWnd>()> make;
    bool sizable;
  } kinds[] = {
      {"a frame",
       [] {
         auto frame = std::make_unique<CWnd>();
         EXPECT_TRUE(frame->CreateEx(0, "Moved frame", WS_OVERLAPPEDWINDOW, CRect(80, 80, 480, 380), nullptr, 0));
         frame->ShowWindow(SW_SHOW);
         return frame;
       },
       true},
      {"a dialog of fixed size",
       [] {
         auto dialog = std::make_unique<CDialog>(kFixedTemplate);
         EXPECT_TRUE(dialog->Create(nullptr));
         return std::unique_ptr<CWnd>(std::move(dialog));
       },
       false},
  };
  for (const Kind& kind : kinds) {
    for (const Mover& mover : movers) {
      SCOPED_TRACE(std::string(kind.name) + ", moved by " + mover.name);
      const std::unique_ptr<CWnd> window = kind.make();
      const XWindow id = Id(*window);
      ASSERT_TRUE(WaitFor([&] { return desktop.Framed(id); }));
      const ScreenRect shown = desktop.OuterRect(id);
      const ScreenRect placed{120, 110, shown.width, shown.height};
      window->SetWindowPos(nullptr, placed.left, placed.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
      ASSERT_TRUE(ComesToRestAt(desktop, id, placed)) << "placed at " << ToString(desktop.OuterRect(id));

      const ScreenRect moved{310, 230, shown.width, shown.height};
      ASSERT_TRUE(platform::ui::testing::AskUntil(
          [&] { mover.move(id, moved); },
          platform::ui::testing::HeldFor([&] { return desktop.OuterRect(id) == moved; }, 1000), kLimitMs, Pump))
          << "moved to " << ToString(desktop.OuterRect(id)) << ", not to " << ToString(moved);
      ASSERT_TRUE(WaitFor([&] { return WindowRect(*window) == moved; })) << "reads " << ToString(WindowRect(*window));

      ASSERT_TRUE(desktop.DragTitleBar(id, 70, 50, kLimitMs, Pump)) << "the frame never came with the pointer";
      const ScreenRect dropped{moved.left + 70, moved.top + 50, moved.width, moved.height};
      EXPECT_TRUE(ComesToRestAt(desktop, id, dropped)) << "dragged to " << ToString(desktop.OuterRect(id));
      EXPECT_TRUE(WaitFor([&] { return WindowRect(*window) == dropped; })) << "reads " << ToString(WindowRect(*window));
      if (kind.sizable) {
        ASSERT_TRUE(desktop.MaximizeUntilDone(id, true, kLimitMs, Pump));
        ASSERT_TRUE(desktop.MaximizeUntilDone(id, false, kLimitMs, Pump));
        EXPECT_TRUE(ComesToRestAt(desktop, id, dropped)) << "restored to " << ToString(desktop.OuterRect(id));
      }
      window->DestroyWindow();
    }
  }
}

}  // namespace
}  // namespace frame_placement_desktop_test
