// The monitor thread on its own, built into the test as into a program without the
// dialogs library: it waits on the instance's signal and posts the codes to a window.

#include "Optiform/CMonitorThread.h"
#include "instlib/qzConfigImage.h"
#include "instlib/qzInstance.h"
#include "instlib/testing/TestInstance.h"
#include "platform/kernel/Atomics.h"
#include "platform/ui/Wnd.h"
#include "platform/ui/testing/UiTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using platform::ui::testing::PumpUntil;

class CodeWindow : public CWnd {
 public:
  std::vector<int> codes;
  int Count(int code) const { return int(std::count(codes.begin(), codes.end(), code)); }

 protected:
  LRESULT OnUser(WPARAM code, LPARAM) {
    codes.push_back(int(code));
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CodeWindow, CWnd)
  ON_MESSAGE(WM_USER, &CodeWindow::OnUser)
END_MESSAGE_MAP()

TEST(MonitorThreadTest, PostsOneDataMessageUntilTheWindowHasHandledIt) {
  platform::ui::testing::TestApplication();
  instlib::testing::TestInstance instance;
  CodeWindow window;
  ASSERT_TRUE(window.CreateEx(0, "monitor", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  CMonitorThread monitor;
  ASSERT_TRUE(monitor.Start(window.m_hWnd));
  EXPECT_FALSE(monitor.Start(window.m_hWnd));

  for (int tick = 0; tick < 3; ++tick) instance.Tick();
  // Two quiet quarter seconds after the ticks: the worker has seen every one of them.
  ASSERT_TRUE(PumpUntil([&] { return window.Count(0) >= 1 && window.Count(11) >= 2; }));
  EXPECT_EQ(window.Count(0), 1);

  monitor.ClearPending();
  instance.Tick();
  ASSERT_TRUE(PumpUntil([&] { return window.Count(0) == 2; }));

  // The main program goes.
  platform::StoreRelease(&reinterpret_cast<qzCFGBUFF*>(instance.views().cfg)->running, 0);
  ASSERT_TRUE(PumpUntil([&] { return window.Count(2) >= 1; }));
  monitor.Stop();
  EXPECT_FALSE(monitor.IsRunning());
}

TEST(MonitorThreadTest, StopsAtOnceWithoutAnInstance) {
  platform::testing::TestEnvironment environment;
  platform::ui::testing::TestApplication();
  CodeWindow window;
  ASSERT_TRUE(window.CreateEx(0, "monitor", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  CMonitorThread monitor;
  ASSERT_TRUE(monitor.Start(window.m_hWnd));
  monitor.Stop();
  EXPECT_FALSE(monitor.IsRunning());
  QCoreApplication::processEvents();
  EXPECT_TRUE(window.codes.empty());
}

}  // namespace
