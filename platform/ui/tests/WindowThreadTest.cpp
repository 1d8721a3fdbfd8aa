// Work handed to the window thread: from worker threads in order, after the current
// message, dropped with the window or the queue it belongs to.

#include "platform/ui/WindowThread.h"
#include "platform/ui/Wnd.h"
#include "platform/ui/testing/UiTest.h"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using platform::ui::testing::PumpUntil;
using platform::ui::testing::TestApplication;

// TestApplication() hands out the application object, and the thread that object lives on counts
// here as the window thread.
bool OnWindowThread() { return QThread::currentThread() == TestApplication().thread(); }

TEST(WindowThreadTest, WorkFromWorkerThreadsRunsOnTheWindowThreadInOrder) {
  TestApplication();
  std::vector<int> ran;
  std::atomic<bool> allOnWindowThread{true};
  std::thread worker([&] {
    for (int i = 0; i < 100; ++i)
      RunOnWindowThread([&, i] {
        // The flag is sticky: one item run on another thread leaves it false whatever the later
        // ones report.
        allOnWindowThread = allOnWindowThread && OnWindowThread();
        ran.push_back(i);
      });
  });
  // Joined before anything is pumped, so posting must return without waiting for the work; a call
  // that blocked until its item had run would hang here.
  worker.join();
  ASSERT_TRUE(PumpUntil([&] { return ran.size() == 100; }));
  EXPECT_TRUE(allOnWindowThread.load());
  for (int i = 0; i < 100; ++i) EXPECT_EQ(ran[i], i);
}

TEST(WindowThreadTest, WorkQueuedFromTheWindowThreadWaitsForTheCurrentMessage) {
  TestApplication();
  bool ran = false;
  RunOnWindowThread([&] { ran = true; });
  // Nothing is pumped between the call and this check, so true here would mean the work ran inside
  // the call itself.
  EXPECT_FALSE(ran);
  ASSERT_TRUE(PumpUntil([&] { return ran; }));
}

TEST(WindowThreadTest, WorkOfAWindowIsDroppedWhenTheWindowGoesFirst) {
  TestApplication();
  CWnd kept, closed, never;
  ASSERT_TRUE(kept.CreateEx(0, "kept", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  ASSERT_TRUE(closed.CreateEx(0, "closed", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  int keptRuns = 0, closedRuns = 0, neverRuns = 0;
  RunOnWindowThread(kept, [&] { ++keptRuns; });
  RunOnWindowThread(kept, [&] { ++keptRuns; }, 30);
  RunOnWindowThread(closed, [&] { ++closedRuns; });
  RunOnWindowThread(never, [&] { ++neverRuns; });  // no widget: nothing to run for
  closed.DestroyWindow();
  ASSERT_TRUE(PumpUntil([&] { return keptRuns == 2; }));
  // One more pass gives work wrongly kept for closed or never its chance to run before the zero
  // counts are checked.
  QCoreApplication::processEvents();
  EXPECT_EQ(closedRuns, 0);
  EXPECT_EQ(neverRuns, 0);
}

TEST(WindowThreadTest, AQueueDropsWhatItStillHoldsWhenItGoes) {
  TestApplication();
  std::atomic<int> runs{0};
  auto queue = std::make_unique<WindowThreadQueue>();
  std::thread worker([&] {
    for (int i = 0; i < 10; ++i) queue->Post([&] { ++runs; });
  });
  worker.join();
  ASSERT_TRUE(PumpUntil([&] { return runs == 10; }));
  // Posted but not pumped, so this eleventh item is still held when reset() destroys the queue;
  // the count has to stay at 10.
  queue->Post([&] { ++runs; });
  queue.reset();
  QCoreApplication::processEvents();
  EXPECT_EQ(runs.load(), 10);
}

}  // namespace
