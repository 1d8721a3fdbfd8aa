// The single-instance guard with a real window and a real second program: a second
// start of the same name brings the first window to the front (the window receives the
// request) and ends, while another instance's name runs beside it.

#include "instlib/app/InstanceChecker.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/ui/Ui.h"
#include "platform/ui/testing/UiTest.h"

#include <gtest/gtest.h>

namespace {

using platform::ui::testing::PumpUntil;

class CRunningWnd : public CWnd {
 public:
  int broughtForward = 0;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == kBringToFrontMessage) ++broughtForward;
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// Another start of a program: exit 1 when another instance of `name` runs, else 0.
int StartAgain(const char* name) {
  auto peer = platform::SpawnProgram(VELTRANE_TEST_DIR "/instance_checker_peer", {"instance_checker_peer", name});
  if (!peer) return -1;
  int code = -1;
  EXPECT_TRUE(PumpUntil([&] {
    if (auto exited = peer->ExitCode()) code = *exited;
    return code != -1;
  }));
  return code;
}

TEST(InstanceCheckerWindow, ASecondStartBringsTheFirstWindowForwardAndEnds) {
  platform::ui::testing::TestApplication();
  platform::testing::TestEnvironment env;
  static const char kName[] = "qzCheckerTestAppMutex";
  CInstanceChecker checker(kName);
  ASSERT_FALSE(checker.IsAnotherInstanceRunning());
  // Before the window is told, a second start still ends.
  EXPECT_EQ(StartAgain(kName), 1);

  CRunningWnd window;
  ASSERT_TRUE(window.CreateEx(0, "Running", WS_POPUP | WS_CAPTION | WS_VISIBLE, CRect(0, 0, 120, 60), nullptr, 0));
  CInstanceChecker::SetRunningWindow(window.m_hWnd);
  EXPECT_EQ(checker.RunningWindow(), window.m_hWnd);
  EXPECT_EQ(StartAgain(kName), 1);
  EXPECT_TRUE(PumpUntil([&] { return window.broughtForward == 1; }));

  // Another instance has a name of its own and runs.
  EXPECT_EQ(StartAgain("qzCheckerTestAppMutex1"), 0);
}

}  // namespace
