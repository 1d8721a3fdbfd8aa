// The worker-thread helper and the log facade, also under ThreadSanitizer: a stop from
// another thread, a sleep cut short, a body that ends by itself and starts again, a body
// that waits on a condition of its own, and log lines of several threads.

#include "platform/kernel/Log.h"
#include "platform/kernel/WorkerThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using platform::WorkerThread;

TEST(WorkerThreadTest, StopEndsASleepingBodyAndJoinsIt) {
  WorkerThread worker;
  std::atomic<int> passes{0};
  std::atomic<bool> sawStop{false};
  ASSERT_TRUE(worker.Start([&] {
    while (worker.SleepFor(1h)) ++passes;  // only a stop ends this sleep
    sawStop = worker.StopRequested();
  }));
  EXPECT_TRUE(worker.Running());
  EXPECT_FALSE(worker.Start([] {})) << "one body at a time";
  std::thread stopper([&] { worker.RequestStop(); });
  stopper.join();
  worker.Join();
  EXPECT_FALSE(worker.Running());
  EXPECT_FALSE(worker.Joinable());
  EXPECT_EQ(passes.load(), 0);
  EXPECT_TRUE(sawStop.load());
  worker.Stop();  // again: nothing left to do
}

TEST(WorkerThreadTest, ABodyThatEndedByItselfIsJoinedByTheNextStart) {
  WorkerThread worker;
  std::atomic<int> runs{0};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(worker.Start([&] { ++runs; })) << i;
    while (worker.Running()) std::this_thread::yield();
    EXPECT_FALSE(worker.StopRequested());
  }
  worker.Stop();
  EXPECT_EQ(runs.load(), 3);
  // After a stop a new body runs with a fresh request.
  std::atomic<bool> stopSeenAtStart{true};
  ASSERT_TRUE(worker.Start([&] { stopSeenAtStart = worker.StopRequested(); }));
  worker.Join();
  EXPECT_FALSE(stopSeenAtStart.load());
}

TEST(WorkerThreadTest, TheWakeFunctionReachesABodyWaitingOnItsOwnCondition) {
  // A queue worker as the logger threads are written: it ends once the queue is empty
  // and a stop was asked for, so every line queued before the stop is still handled.
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<int> queue;
  std::vector<int> handled;
  WorkerThread worker;
  ASSERT_TRUE(worker.Start(
      [&] {
        std::unique_lock lock(mutex);
        for (;;) {
          wake.wait(lock, [&] { return worker.StopRequested() || !queue.empty(); });
          if (queue.empty()) return;
          handled.push_back(queue.front());
          queue.pop_front();
        }
      },
      [&] {
        std::lock_guard lock(mutex);
        wake.notify_all();
      }));
  std::vector<std::thread> producers;
  for (int p = 0; p < 4; ++p)
    producers.emplace_back([&, p] {
      for (int i = 0; i < 250; ++i) {
        {
          std::lock_guard lock(mutex);
          queue.push_back(p * 1000 + i);
        }
        wake.notify_one();
      }
    });
  for (std::thread& t : producers) t.join();
  worker.Stop();
  EXPECT_EQ(handled.size(), 1000u);
}

TEST(WorkerThreadTest, TheDestructorStopsAndJoins) {
  std::atomic<bool> ended{false};
  {
    WorkerThread worker;
    ASSERT_TRUE(worker.Start([&] {
      while (worker.SleepFor(1h)) {
      }
      ended = true;
    }));
  }
  EXPECT_TRUE(ended.load());
}

TEST(LogTest, LinesOfSeveralThreadsArriveWholeWithTheirSource) {
  std::mutex mutex;
  std::vector<std::pair<platform::LogLevel, std::string>> lines;
  const platform::LogSink before = platform::SetLogSink([&](platform::LogLevel level, const std::string& line) {
    std::lock_guard lock(mutex);
    lines.emplace_back(level, line);
  });
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t)
    writers.emplace_back([t] {
      for (int i = 0; i < 100; ++i) platform::LogWarning("tester", "thread %d line %d", t, i);
    });
  for (std::thread& w : writers) w.join();
  platform::LogError(nullptr, "plain %s", "text");
  platform::LogInfo("tester", "%s", "info");
  platform::SetLogSink(before);

  ASSERT_EQ(lines.size(), 402u);
  for (size_t i = 0; i < 400; ++i) {
    EXPECT_EQ(lines[i].first, platform::LogLevel::kWarning);
    EXPECT_EQ(lines[i].second.rfind("tester: thread ", 0), 0u) << lines[i].second;
  }
  EXPECT_EQ(lines[400], std::make_pair(platform::LogLevel::kError, std::string("plain text")));
  EXPECT_EQ(lines[401], std::make_pair(platform::LogLevel::kInfo, std::string("tester: info")));
}

}  // namespace
