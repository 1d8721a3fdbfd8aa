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

}  // namespace
