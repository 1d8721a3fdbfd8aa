// The real program on an 800x600 desktop under openbox, beside the real main program running
// headless: in both layouts (the cart type set machine-wide, where the program reads it), with
// the classification part hidden and shown, its window as it opens, maximised and at the
// smallest size it can take has no control over another and every control in reach, inside
// the window or by scrolling. The windows are kept in build/tests/screenshots/single-800x600-*.

#include "instlib/qzLib.h"
#include "platform/kernel/Registry.h"
#include "platform/kernel/WindowMessages.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/ui/testing/Desktop.h"
#include "platform/ui/testing/ProgramLayouts.h"
#include "utilities/testing/MainProgram.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace {

using platform::ui::testing::Desktop;
using platform::ui::testing::LaidOutWidget;
using platform::ui::testing::LaidOutWindow;
using platform::ui::testing::ScreenRect;
using platform::ui::testing::XWindow;

constexpr int kLimitMs = 120000;
constexpr const char* kTitle = "Single Neural Channel Configuration";
// A window's command (WM_COMMAND).
constexpr uint32_t kCommandMessage = 0x0111;
// A frame that stood still this long, its program having answered since, has done what it does.
constexpr auto kSettled = std::chrono::milliseconds(600);

// The main program on the offscreen platform: no window of its own on this desktop.
std::unique_ptr<platform::ChildProcess> StartHeadlessMainProgram() {
  platform::testing::VariablesChanged headless({{"QT_QPA_PLATFORM", std::string("offscreen")}});
  return utilities::testing::StartMainProgram();
}

struct Layout {
  const char* cartType;
  const char* name;
};

class SingleOnASmallScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(desktop.WindowManagerRunning());
    nexora = StartHeadlessMainProgram();
    ASSERT_TRUE(nexora) << "the main program did not start";
  }
  void TearDown() override {
    if (single && single->IsRunning()) kill(single->Pid(), SIGKILL);
    if (nexora) utilities::testing::EndMainProgram(*nexora);
  }

  void Start(const Layout& layout, bool classification) {
    platform::RegistryTree(platform::RegistryTree::LocalMachine().Folder(), false)
        .SetString("Software\\Veltrane\\GlobalSettings", "CartType", layout.cartType);
    platform::RegistryTree::CurrentUser().SetDword("Software\\Veltrane\\Single\\Window", "Sort", classification);
    single = utilities::testing::StartProgram("Single", {"1"});
    ASSERT_TRUE(single);
    ASSERT_TRUE(platform::ui::testing::WaitFor(
        [&] {
          window = desktop.MainWindowOf(single->Pid());
          return window != 0 && desktop.Framed(window);
        },
        kLimitMs))
        << "Single showed no window";
    ASSERT_NO_FATAL_FAILURE(Settle());
  }

  void End() {
    kill(single->Pid(), SIGTERM);
    EXPECT_EQ(single->Wait(), 0);
    single.reset();
  }

  // The frame stands still, and still once the program has answered a ping sent after it
  // stood still: the program has taken in what the window manager told it.
  void Settle() {
    ScreenRect last = desktop.OuterRect(window);
    std::optional<ScreenRect> answeredAt;
    auto since = std::chrono::steady_clock::now();
    const bool settled = platform::ui::testing::WaitFor(
        [&] {
          const ScreenRect now = desktop.OuterRect(window);
          if (!(now == last)) {
            last = now;
            since = std::chrono::steady_clock::now();
            return false;
          }
          if (std::chrono::steady_clock::now() - since < kSettled) return false;
          if (answeredAt && *answeredAt == now) return true;
          if (desktop.Answers(window, kLimitMs)) answeredAt = now;
          since = std::chrono::steady_clock::now();
          return false;
        },
        kLimitMs);
    ASSERT_TRUE(settled) << "Single's window never came to rest";
  }

  // Every shown window of the program is checked and kept as a picture.
  void ExpectControlsClear(const std::string& what) {
    const std::optional<std::vector<LaidOutWindow>> windows = layouts.Ask(single->Pid());
    ASSERT_TRUE(windows) << what << ": Single did not tell its layout";
    ASSERT_FALSE(windows->empty()) << what;
    for (size_t k = 0; k < windows->size(); ++k) {
      const std::vector<std::string> faults = LayoutFaults((*windows)[k], desktop.Screen());
      std::string list;
      for (const std::string& fault : faults) list += "\n  " + fault;
      EXPECT_TRUE(faults.empty()) << what << ", \"" << (*windows)[k].title << "\" at "
                                  << ToString(desktop.OuterRect(window)) << ":" << list;
      const std::string name = "single-800x600-" + what + (k ? "-" + std::to_string(k) : "") + ".png";
      EXPECT_TRUE(layouts.KeepPicture(single->Pid(), k, VELTRANE_TEST_DIR "/screenshots/" + name));
    }
  }

  void Maximize(bool maximize) {
    ASSERT_TRUE(desktop.MaximizeUntilDone(window, maximize, kLimitMs));
    ASSERT_NO_FATAL_FAILURE(Settle());
  }

  // As small as the window manager lets the user drag it: asked again until a request
  // changes nothing (one may go by unseen on a loaded desktop).
  void Shrink() {
    for (int asked = 0; asked < 10; ++asked) {
      const ScreenRect was = desktop.OuterRect(window);
      desktop.MoveOuter(window, {was.left, was.top, 1, 1});
      ASSERT_NO_FATAL_FAILURE(Settle());
      if (asked > 0 && desktop.OuterRect(window) == was) return;
    }
    FAIL() << "the window never came to rest at its smallest";
  }

  // The View menu's command, as its item and its tool bar button send it to the window.
  void ViewCommand(uint32_t command) {
    std::optional<platform::WindowHandle> handle;
    for (const platform::TopLevelWindow& shown : platform::ListTopLevelWindows())
      if (platform::ProcessOfWindow(shown.handle) == single->Pid() && shown.title == kTitle) handle = shown.handle;
    ASSERT_TRUE(handle) << "Single's window is not in the table of windows";
    ASSERT_TRUE(platform::PostWindowMessage(*handle, kCommandMessage, command, 0));
  }

  // Waits until the program's window shows the group (by its control number) or not.
  void UntilShown(int group, bool shown) {
    const bool came = platform::ui::testing::WaitFor(
        [&] {
          const std::optional<std::vector<LaidOutWindow>> windows = layouts.Ask(single->Pid());
          if (!windows || windows->empty()) return false;
          const std::vector<LaidOutWidget>& widgets = windows->front().widgets;
          return std::any_of(widgets.begin(), widgets.end(), [&](const LaidOutWidget& w) { return w.id == group; }) ==
                 shown;
        },
        kLimitMs);
    ASSERT_TRUE(came) << "group " << group << (shown ? " never showed" : " never went");
    ASSERT_NO_FATAL_FAILURE(Settle());
  }

  // The program's window as it is now.
  bool Look() {
    now_ = layouts.Ask(single->Pid());
    return now_ && !now_->empty();
  }
  // The control of this number in the program's window as it is now, when shown.
  const LaidOutWidget* Shown(int id) {
    if (!Look()) return nullptr;
    for (const LaidOutWidget& widget : now_->front().widgets)
      if (widget.id == id) return &widget;
    return nullptr;
  }
  // The scroll area's view and its scroll bar down, as last asked.
  ScreenRect Viewport() const {
    if (!now_ || now_->empty()) return {};
    for (const LaidOutWidget& widget : now_->front().widgets)
      if (widget.kind == LaidOutWidget::Kind::Viewport) return widget.rect;
    return {};
  }
  ScreenRect ScrollBarDown() {
    if (!Look()) return {};
    const std::vector<LaidOutWidget>& widgets = now_->front().widgets;
    for (const LaidOutWidget& widget : widgets)
      if (widget.kind == LaidOutWidget::Kind::Viewport)
        for (const LaidOutWidget& bar : widgets)
          if (bar.name.rfind("QScrollBar", 0) == 0 && bar.rect.height > bar.rect.width &&
              widgets[size_t(bar.parent)].parent == widget.parent)
            return bar.rect;
    return {};
  }

  // The feature space's part the scroll area shows is its picture (its dark background), and
  // the tool bar's row above the scroll area is the bar's, however far it scrolled.
  void ExpectPictureBetweenTheBars(const std::string& what) {
    ASSERT_NO_FATAL_FAILURE(Settle());
    constexpr int kFeatureSpace = 1045;
    const auto dark = [](const std::vector<uint32_t>& pixels) {
      const size_t count = size_t(std::count_if(pixels.begin(), pixels.end(), [](uint32_t p) {
        return (p >> 16 & 0xFF) < 0x40 && (p >> 8 & 0xFF) < 0x40 && (p & 0xFF) < 0x40;
      }));
      return !pixels.empty() && count * 10 >= pixels.size() * 9;
    };
    ScreenRect seen, bar;
    const bool drawn = platform::ui::testing::WaitFor(
        [&] {
          const LaidOutWidget* space = Shown(kFeatureSpace);
          if (!space) return false;
          const ScreenRect view = Viewport();
          const int top = std::max(space->rect.top, view.top);
          const int bottom = std::min(space->rect.top + space->rect.height, view.top + view.height);
          const int right = std::min(space->rect.left + space->rect.width, view.left + view.width);
          seen = {space->rect.left, top, right - space->rect.left, bottom - top};
          bar = {space->rect.left, view.top - 8, right - space->rect.left, 6};
          return dark(desktop.Pixels(seen));
        },
        kLimitMs);
    EXPECT_TRUE(drawn) << what << ": the feature space's picture does not show in " << ToString(seen);
    EXPECT_FALSE(dark(desktop.Pixels(bar)))
        << what << ": the feature space shows over the tool bar at " << ToString(bar);
    ExpectControlsClear("configuration-feature-space-" + what);
  }

  platform::testing::TestEnvironment env;
  platform::ui::testing::ProgramLayouts layouts;
  Desktop desktop;
  std::unique_ptr<platform::ChildProcess> nexora;
  std::unique_ptr<platform::ChildProcess> single;
  XWindow window = 0;
  std::optional<std::vector<LaidOutWindow>> now_;
};

TEST_F(SingleOnASmallScreen, NoControlIsOverAnotherAndEveryOneIsInReach) {
  for (const Layout& layout : {Layout{"Research", "configuration"}, Layout{"Meridane", "compact"}}) {
    for (const bool classification : {false, true}) {
      const std::string name = std::string(layout.name) + (classification ? "-classification" : "");
      SCOPED_TRACE(name);
      ASSERT_NO_FATAL_FAILURE(Start(layout, classification));
      ASSERT_NO_FATAL_FAILURE(ExpectControlsClear(name + "-opened"));
      ASSERT_NO_FATAL_FAILURE(Maximize(true));
      ASSERT_NO_FATAL_FAILURE(ExpectControlsClear(name + "-maximised"));
      ASSERT_NO_FATAL_FAILURE(Maximize(false));
      ASSERT_NO_FATAL_FAILURE(Shrink());
      ASSERT_NO_FATAL_FAILURE(ExpectControlsClear(name + "-smallest"));
      End();
    }
  }
}

// The parts shown and hidden from the View menu while the program runs: the window grows
// where it must and every control stays in reach, scrolled where the screen is too small.
TEST_F(SingleOnASmallScreen, ThePartsShownAndHiddenWhileItRunsLeaveEveryControlInReach) {
  constexpr uint32_t kViewContinuous = 32777, kViewClassification = 32778;
  constexpr int kContinuousGroup = 1018, kClassificationGroup = 1027;
  for (const Layout& layout : {Layout{"Meridane", "compact"}, Layout{"Research", "configuration"}}) {
    SCOPED_TRACE(layout.name);
    ASSERT_NO_FATAL_FAILURE(Start(layout, false));
    struct Step {
      uint32_t command;
      int group;
      bool shown;
      const char* name;
    };
    for (const Step& step : {Step{kViewClassification, kClassificationGroup, true, "classification-shown"},
                             Step{kViewContinuous, kContinuousGroup, false, "continuous-hidden"},
                             Step{kViewClassification, kClassificationGroup, false, "classification-hidden"},
                             Step{kViewContinuous, kContinuousGroup, true, "continuous-shown"}}) {
      SCOPED_TRACE(step.name);
      ASSERT_NO_FATAL_FAILURE(ViewCommand(step.command));
      ASSERT_NO_FATAL_FAILURE(UntilShown(step.group, step.shown));
      ASSERT_NO_FATAL_FAILURE(ExpectControlsClear(std::string(layout.name) + "-" + step.name));
    }
    End();
  }
}

// The feature space, an OpenGL window of its own, shown while the controls scroll shows its
// picture on the screen, clipped by the scroll area: scrolled part way under the tool bar, none
// of it shows over the bar.
TEST_F(SingleOnASmallScreen, TheFeatureSpaceShownWhileTheControlsScrollShowsItsPictureBetweenTheBars) {
  // A sorting method that has a feature space (the "Feature" tab).
  uint32_t options = 0, filter = 0;
  ASSERT_EQ(qzGetAinpSpikeOptions(1, &options, &filter), qzRESULT_OK);
  const uint32_t kmeans = (options & ~qzSPKOPT_SORT_MASK) | qzSPKOPT_SORT_KMEANS;
  ASSERT_EQ(qzSetAinpSpikeOptions(1, kmeans, filter), qzRESULT_OK);
  ASSERT_TRUE(platform::ui::testing::WaitFor(
      [&] { return qzGetAinpSpikeOptions(1, &options, &filter) == qzRESULT_OK && options == kmeans; }));
  ASSERT_NO_FATAL_FAILURE(Start(Layout{"Research", "configuration"}, true));
  constexpr int kSpikeTabs = 1179, kFeatureSpace = 1045;
  // The user clicks "Feature", the tab row's second tab, until the feature space shows.
  const bool shown = platform::ui::testing::AskUntil(
      [&] {
        if (const LaidOutWidget* tabs = Shown(kSpikeTabs); tabs && tabs->caption.width > 0)
          desktop.Click(tabs->caption.left + tabs->caption.width * 3 / 4, tabs->caption.top + tabs->caption.height / 2);
      },
      [&] { return Shown(kFeatureSpace) != nullptr; }, kLimitMs);
  ASSERT_TRUE(shown) << "the feature space never showed";
  ASSERT_NO_FATAL_FAILURE(ExpectPictureBetweenTheBars("shown"));
  // Scrolled down, as a click below the scroll bar's slider does, until the feature space
  // reaches above the scroll area's top.
  const bool under = platform::ui::testing::AskUntil(
      [&] {
        const ScreenRect bar = ScrollBarDown();
        desktop.Click(bar.left + bar.width / 2, bar.top + bar.height - bar.width * 2);
      },
      [&] {
        const LaidOutWidget* space = Shown(kFeatureSpace);
        return space && space->rect.top < Viewport().top;
      },
      kLimitMs);
  ASSERT_TRUE(under) << "the controls never scrolled";
  ASSERT_NO_FATAL_FAILURE(ExpectPictureBetweenTheBars("scrolled"));
  End();
}

}  // namespace
