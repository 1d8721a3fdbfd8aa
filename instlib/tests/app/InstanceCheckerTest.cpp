// The single-instance guard between real processes: the first copy holds it, a second
// is refused and learns the first one's window, and a copy that died leaves the guard
// free for the next.

#include "instlib/app/InstanceChecker.h"
#include "instlib/testing/ChildProcess.h"
#include "platform/kernel/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace {

using instlib::testing::ChildProcess;
using instlib::testing::RunInChild;

constexpr const char kName[] = "qzTavrelGUIAppMutex1";

// A second copy: 0 when it was refused and learnt the window `expected`.
int SecondCopy(HWND expected) {
  CInstanceChecker checker(kName);
  if (!checker.IsAnotherInstanceRunning()) return 1;
  return checker.RunningWindow() == expected ? 0 : 2;
}

TEST(InstanceChecker, OneCopyHoldsTheGuardAndOthersLearnItsWindow) {
  platform::testing::TestEnvironment env;
  {
    CInstanceChecker first(kName);
    ASSERT_FALSE(first.IsAnotherInstanceRunning());
    EXPECT_FALSE(first.IsAnotherInstanceRunning());  // asking again keeps it
    EXPECT_EQ(RunInChild([] { return SecondCopy(0); }), 0);
    CInstanceChecker::SetRunningWindow(HWND(0x0000123400000007));
    EXPECT_EQ(RunInChild([] { return SecondCopy(HWND(0x0000123400000007)); }), 0);
    // Another program's guard is its own.
    EXPECT_EQ(RunInChild([] { return CInstanceChecker("qzPinwriterAppMutex1").IsAnotherInstanceRunning() ? 1 : 0; }), 0);
  }
  // Released with the checker: the next copy runs, and no window is left recorded.
  EXPECT_EQ(RunInChild([] {
              CInstanceChecker next(kName);
              return next.IsAnotherInstanceRunning() || next.RunningWindow() != 0 ? 1 : 0;
            }),
            0);
  EXPECT_TRUE(env.SharedObjects().empty());
}

TEST(InstanceChecker, ACopyThatDiedLeavesTheGuardToTheNext) {
  platform::testing::TestEnvironment env;
  ChildProcess holder([] {
    CInstanceChecker checker(kName);
    if (checker.IsAnotherInstanceRunning()) return 1;
    CInstanceChecker::SetRunningWindow(HWND(77));
    ChildProcess::SignalReady();
    for (;;) pause();
  });
  ASSERT_TRUE(holder.WaitReady());
  EXPECT_EQ(RunInChild([] { return SecondCopy(HWND(77)); }), 0);
  holder.Kill(SIGKILL);
  holder.Wait();
  CInstanceChecker next(kName);
  EXPECT_FALSE(next.IsAnotherInstanceRunning());
  EXPECT_EQ(next.RunningWindow(), 0u);  // the dead copy's window is gone with it
}

}  // namespace
