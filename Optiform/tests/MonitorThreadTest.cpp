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
  int Count(int code) const { return CountFrom(0, code); }
  // The messages of `code` from the `first`-th handled on.
  int CountFrom(size_t first, int code) const {
    return int(std::count(codes.begin() + std::min(first, codes.size()), codes.end(), code));
  }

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

// Ticks until a data message comes. A quiet quarter second's message posted before the tick
// holds it back as any message the window has not handled does: the window handles what
// waits (and clears the mark) and the main program's next tick is posted.
bool TickUntilPosted(instlib::testing::TestInstance& instance, CMonitorThread& monitor, CodeWindow& window) {
  const int before = window.Count(0);
  size_t ticked = window.codes.size();
  instance.Tick();
  return PumpUntil([&] {
    if (window.Count(0) > before) return true;
    if (window.CountFrom(ticked, 11) == 0) return false;
    platform::ui::testing::DeliverPostedMessages();
    if (window.Count(0) > before) return true;
    monitor.ClearPending();
    ticked = window.codes.size();
    instance.Tick();
    return false;
  });
}

// Two quiet quarter seconds posted after now: the second began after every tick before now, so
// the monitor has seen each of them.
bool UntilTicksSeen(CodeWindow& window) {
  platform::ui::testing::DeliverPostedMessages();
  const size_t now = window.codes.size();
  return PumpUntil([&] { return window.CountFrom(now, 11) >= 2; });
}

TEST(MonitorThreadTest, PostsOneDataMessageUntilTheWindowHasHandledIt) {
  platform::ui::testing::TestApplication();
  instlib::testing::TestInstance instance;
  CodeWindow window;
  ASSERT_TRUE(window.CreateEx(0, "monitor", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  CMonitorThread monitor;
  ASSERT_TRUE(monitor.Start(window.m_hWnd));
  EXPECT_FALSE(monitor.Start(window.m_hWnd));

  ASSERT_TRUE(TickUntilPosted(instance, monitor, window));
  for (int tick = 0; tick < 2; ++tick) instance.Tick();
  ASSERT_TRUE(UntilTicksSeen(window));
  EXPECT_EQ(window.Count(0), 1);

  monitor.ClearPending();
  ASSERT_TRUE(TickUntilPosted(instance, monitor, window));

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
