// A top-level window's place under a real window manager (X under openbox), as a program
// reads it to save it: a window hidden as it closes still has the frame it was shown with
// once the manager has let it go, and a maximised window has the normal frame it goes back
// to, also when it was shown maximised at once with the frame it was given before. A window
// larger than the work area opens fitted to it.

#include "platform/ui/Ui.h"
#include "platform/ui/testing/Desktop.h"
#include "platform/ui/testing/UiTest.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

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
  const Case cases[] = {
      {"a frame",
       [&] {
         auto frame = std::make_unique<CWnd>();
         EXPECT_TRUE(frame->CreateEx(0, "Shown maximised", WS_OVERLAPPEDWINDOW, CRect(80, 80, 480, 380), nullptr, 0));
         frame->SetWindowRect(ToCRect(normal));
         frame->ShowWindow(SW_SHOWMAXIMIZED);
         return frame;
       },
       {}},
      {"a sizable dialog", [&] { return dialog(ToCRect(normal), std::nullopt); }, {}},
      {"a sizable dialog given another frame before it shows",
       [&] { return dialog(CRect(90, 70, 500, 400), ToCRect(normal)); },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<CWnd> window = c.make();
    const XWindow id = Id(*window);
    ASSERT_TRUE(WaitFor([&] { return desktop.Framed(id) && desktop.Maximized(id); }))
        << "shown at " << ToString(desktop.OuterRect(id));
    const WINDOWPLACEMENT placement = PlacementOf(*window);
    EXPECT_EQ(placement.showCmd, UINT(SW_SHOWMAXIMIZED));
    EXPECT_EQ(ToScreen(placement.rcNormalPosition), normal);

    ASSERT_TRUE(desktop.MaximizeUntilDone(id, false, kLimitMs, Pump));
    EXPECT_TRUE(ComesToRestAt(desktop, id, normal)) << "back at " << ToString(desktop.OuterRect(id));
    EXPECT_EQ(ToScreen(PlacementOf(*window).rcNormalPosition), normal);
    window->DestroyWindow();
  }
}

// A window made or saved for a screen larger than this one: one the user can size is made to
// fit the work area as it opens (also when its program would have it larger still, and when
// it goes back from maximised to a normal frame given before it was shown), and one of fixed
// size keeps its size with its top-left corner on the work area.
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
    ASSERT_TRUE(WaitFor([&] { return desktop.Framed(id) && desktop.Maximized(id) == c.maximised; }));
    if (c.maximised) {
      ASSERT_TRUE(desktop.MaximizeUntilDone(id, false, kLimitMs, Pump));
    }
    const ScreenRect expected = c.expected(desktop, id);
    EXPECT_TRUE(ComesToRestAt(desktop, id, expected))
        << "at " << ToString(desktop.OuterRect(id)) << ", not at " << ToString(expected);
    window->DestroyWindow();
  }
}

}  // namespace
}  // namespace frame_placement_desktop_test
