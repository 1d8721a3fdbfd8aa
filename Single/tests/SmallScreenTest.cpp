// The real program on an 800x600 desktop under openbox, beside the real main program running
// headless: in both layouts (the cart type set machine-wide, where the program reads it), with
// the classification part hidden and shown, its window as it opens, maximised and at the
// smallest size it can take has no control over another and every control in reach, inside
// the window or by scrolling. The windows are kept in build/tests/screenshots/single-800x600-*.

#include "platform/kernel/Registry.h"
#include "platform/kernel/WindowMessages.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/ui/testing/Desktop.h"
#include "platform/ui/testing/ProgramLayouts.h"
#include "utilities/testing/MainProgram.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace {

using platform::ui::testing::Desktop;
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
  const char* platform = getenv("QT_QPA_PLATFORM");
  const std::optional<std::string> was = platform ? std::optional<std::string>(platform) : std::nullopt;
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  auto nexora = utilities::testing::StartMainProgram();
  if (was)
    setenv("QT_QPA_PLATFORM", was->c_str(), 1);
  else
    unsetenv("QT_QPA_PLATFORM");
  return nexora;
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
    const std::string named = "#" + std::to_string(group) + " ";
    const bool came = platform::ui::testing::WaitFor(
        [&] {
          const std::optional<std::vector<LaidOutWindow>> windows = layouts.Ask(single->Pid());
          return windows && !windows->empty() && WidgetsNamed(windows->front(), named).empty() != shown;
        },
        kLimitMs);
    ASSERT_TRUE(came) << "group " << group << (shown ? " never showed" : " never went");
    ASSERT_NO_FATAL_FAILURE(Settle());
  }

  platform::testing::TestEnvironment env;
  platform::ui::testing::ProgramLayouts layouts;
  Desktop desktop;
  std::unique_ptr<platform::ChildProcess> nexora;
  std::unique_ptr<platform::ChildProcess> single;
  XWindow window = 0;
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

}  // namespace
