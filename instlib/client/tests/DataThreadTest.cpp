// The client data thread against a real instance: the codes it reports (0 new packets,
// 11 a quiet slice, 2 the main program gone), one report of new packets at a time, and
// a stop that never waits for a tick.

#include "instlib/client/DataThread.h"
#include "instlib/qzConfigImage.h"
#include "instlib/qzInstance.h"
#include "instlib/testing/TestInstance.h"
#include "platform/kernel/Atomics.h"
#include "platform/kernel/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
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
  int Count(int code) {
    std::lock_guard lock(mutex_);
    return int(std::count(codes_.begin(), codes_.end(), code));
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

TEST(DataThreadTest, ReportsNewPacketsOnceUntilClearedQuietSlicesAndTheMainProgramsEnd) {
  instlib::testing::TestInstance instance;
  Reports reports;
  DataThread thread;
  ASSERT_TRUE(thread.Start(reports.Receiver(), instance.instance()));
  EXPECT_FALSE(thread.Start(reports.Receiver(), instance.instance())) << "one thread at a time";

  for (int tick = 0; tick < 3; ++tick) instance.Tick();
  // Two quiet slices after the ticks: the thread has seen every one of them.
  ASSERT_TRUE(reports.WaitUntil([&] { return reports.Count(0) >= 1 && reports.Count(11) >= 2; }));
  EXPECT_EQ(reports.Count(0), 1) << "more ticks while a report is pending add nothing";

  thread.ClearPending();
  instance.Tick();
  ASSERT_TRUE(reports.WaitUntil([&] { return reports.Count(0) == 2; }));

  // A reader busy elsewhere holds the reports back, quiet slices still come.
  thread.ClearPending();
  thread.MarkPending();
  const int quietBefore = reports.Count(11);
  instance.Tick();
  ASSERT_TRUE(reports.WaitUntil([&] { return reports.Count(11) >= quietBefore + 2; }));
  EXPECT_EQ(reports.Count(0), 2);

  // The main program goes: every slice says so.
  platform::StoreRelease(&reinterpret_cast<qzCFGBUFF*>(instance.views().cfg)->running, 0);
  ASSERT_TRUE(reports.WaitUntil([&] { return reports.Count(2) >= 2; }));
  thread.Stop();
  EXPECT_FALSE(thread.IsRunning());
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
