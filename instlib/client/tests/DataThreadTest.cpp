// The client data thread against a real instance: the codes it reports (0 new packets,
// 11 a quiet slice, 2 the main program gone), one report of new packets at a time, and
// a stop that never waits for a tick.

#include "instlib/client/DataThread.h"
#include "instlib/qzConfigImage.h"
#include "instlib/qzInstance.h"
#include "instlib/qzRings.h"
#include "instlib/testing/TestInstance.h"
#include "platform/kernel/Atomics.h"
#include "platform/kernel/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using instlib::client::DataThread;
using namespace std::chrono_literals;

// The reports as a window would see them, with a wait for a condition on them.
class Reports {
 public:
  DataThread::Report Receiver() {
    return [this](int code) {
      std::lock_guard lock(mutex_);
      codes_.push_back(code);
    };
  }
  int Count(int code) { return CountFrom(0, code); }
  // The reports of `code` from the `first`-th report on.
  int CountFrom(size_t first, int code) {
    std::lock_guard lock(mutex_);
    return int(std::count(codes_.begin() + std::min(first, codes_.size()), codes_.end(), code));
  }
  size_t Size() {
    std::lock_guard lock(mutex_);
    return codes_.size();
  }
  // Generous: a loaded machine may be slow, a broken thread never gets there.
  static bool WaitUntil(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (!condition()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(5ms);
    }
    return true;
  }

 private:
  std::mutex mutex_;
  std::vector<int> codes_;
};

// Ticks until the tick is reported as new packets. A quiet slice's report that came before the
// tick holds it back as any report the reader has not handled does: the reader handles that
// one (clears the mark) and the main program's next tick is reported.
bool TickUntilReported(instlib::testing::TestInstance& instance, DataThread& thread, Reports& reports) {
  const int before = reports.Count(0);
  size_t ticked = reports.Size();
  instance.Tick();
  return reports.WaitUntil([&] {
    // The quiet slices are counted first: a report of the tick can only come before them (each
    // sets the mark), so one that came is counted next, and clearing the mark adds no other.
    const bool quiet = reports.CountFrom(ticked, 11) > 0;
    if (reports.Count(0) > before) return true;
    if (quiet) {
      thread.ClearPending();
      ticked = reports.Size();
      instance.Tick();
    }
    return false;
  });
}

// Two quiet slices after now: the second began after every tick before now, so the thread has
// seen each of them.
bool UntilTicksSeen(Reports& reports) {
  const size_t now = reports.Size();
  return reports.WaitUntil([&] { return reports.CountFrom(now, 11) >= 2; });
}

TEST(DataThreadTest, ReportsNewPacketsOnceUntilClearedQuietSlicesAndTheMainProgramsEnd) {
  instlib::testing::TestInstance instance;
  Reports reports;
  DataThread thread;
  ASSERT_TRUE(thread.Start(reports.Receiver(), instance.instance()));
  EXPECT_FALSE(thread.Start(reports.Receiver(), instance.instance())) << "one thread at a time";

  ASSERT_TRUE(TickUntilReported(instance, thread, reports));
  for (int tick = 0; tick < 2; ++tick) instance.Tick();
  ASSERT_TRUE(UntilTicksSeen(reports));
  EXPECT_EQ(reports.Count(0), 1) << "more ticks while a report is pending add nothing";

  thread.ClearPending();
  ASSERT_TRUE(TickUntilReported(instance, thread, reports));
  ASSERT_TRUE(UntilTicksSeen(reports));

  // A reader busy elsewhere holds the reports back, quiet slices still come.
  const int reported = reports.Count(0);
  thread.ClearPending();
  thread.MarkPending();
  instance.Tick();
  ASSERT_TRUE(UntilTicksSeen(reports));
  EXPECT_EQ(reports.Count(0), reported);

  // The main program goes: every slice says so.
  platform::StoreRelease(&reinterpret_cast<qzCFGBUFF*>(instance.views().cfg)->running, 0);
  ASSERT_TRUE(reports.WaitUntil([&] { return reports.Count(2) >= 2; }));
  thread.Stop();
  EXPECT_FALSE(thread.IsRunning());
}

// Each thread of a process that waits on the instance is woken by every tick: one busy while
// a tick came finds it at its next wait, however soon another thread has waited since.
TEST(DataThreadTest, EveryWaitingThreadFindsATickThatCameWhileItWasBusy) {
  instlib::testing::TestInstance instance;
  std::mutex mutex;
  std::condition_variable changed;
  bool waitedOnce = false, goOn = false;
  int afterTheTick = -1;
  std::thread busy([&] {
    qzWaitForData(instance.instance());
    std::unique_lock lock(mutex);
    waitedOnce = true;
    changed.notify_all();
    changed.wait(lock, [&] { return goOn; });
    lock.unlock();
    afterTheTick = qzWaitForData(instance.instance());
  });
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return waitedOnce; });
  }
  instance.Tick();
  EXPECT_EQ(qzWaitForData(instance.instance()), qzRESULT_OK) << "this thread found the tick";
  {
    std::lock_guard lock(mutex);
    goOn = true;
  }
  changed.notify_all();
  busy.join();
  EXPECT_EQ(afterTheTick, qzRESULT_OK) << "the other thread found it too";
}

TEST(DataThreadTest, WithoutAnInstanceItReportsNothingAndStopsAtOnce) {
  platform::testing::TestEnvironment environment;
  Reports reports;
  DataThread thread;
  ASSERT_TRUE(thread.Start(reports.Receiver(), 1));
  std::this_thread::sleep_for(50ms);
  thread.Stop();  // cuts the pause between attempts short
  EXPECT_FALSE(thread.IsRunning());
  EXPECT_EQ(reports.Count(0) + reports.Count(2) + reports.Count(11), 0);
}

// With a report interval, ticks that come faster make one report per interval, and a
// tick during the pause after a report is reported when the pause ends.
TEST(DataThreadTest, AReportIntervalGathersTheTicksOfEachInterval) {
  instlib::testing::TestInstance instance;
  Reports reports;
  DataThread thread;
  thread.SetReportInterval(200ms);
  ASSERT_TRUE(thread.Start(
      [&](int code) {
        reports.Receiver()(code);
        thread.ClearPending();  // a reader that drains at once
      },
      instance.instance()));

  const auto start = std::chrono::steady_clock::now();
  for (int tick = 0; tick < 100; ++tick) {
    instance.Tick();
    std::this_thread::sleep_for(10ms);
  }
  const auto ticking = std::chrono::steady_clock::now() - start;
  const int intervals = int(ticking / 200ms) + 1;
  ASSERT_TRUE(reports.WaitUntil([&] { return reports.Count(0) >= 1; }));
  EXPECT_LE(reports.Count(0), intervals) << "one report per interval at most";

  // A tick right after a report lands in its pause and is reported after it.
  ASSERT_TRUE(reports.WaitUntil([&] { return reports.Count(11) >= 1; }));  // quiet again
  const int before = reports.Count(0);
  instance.Tick();
  ASSERT_TRUE(reports.WaitUntil([&] { return reports.Count(0) == before + 1; }));
  instance.Tick();
  ASSERT_TRUE(reports.WaitUntil([&] { return reports.Count(0) == before + 2; }));
  thread.Stop();
}

}  // namespace
