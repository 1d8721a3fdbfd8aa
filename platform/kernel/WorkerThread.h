#pragma once
// One worker thread of an object: started with a body, asked to stop, joined. The body
// polls StopRequested() or sleeps with SleepFor(), which a stop request cuts short. A
// body may end by itself; Start then runs a new body on a new thread.
//
//   platform::WorkerThread worker;
//   worker.Start([&] { while (worker.SleepFor(100ms)) DoOnePass(); });
//   worker.Stop();  // request + join, also done by the destructor
//
// A body that waits on a condition variable of its own gives Start a wake function:
// RequestStop calls it after setting the flag, so the body's wait sees the request.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace platform {

class WorkerThread {
 public:
  WorkerThread() = default;
  ~WorkerThread() { Stop(); }
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Runs `body` on a new thread. A body that ended by itself is joined first. False
  // when a body still runs, or the system could not start a thread.
  bool Start(std::function<void()> body, std::function<void()> wake = {});
  // Sets the stop flag and wakes the body; returns at once. From any thread.
  void RequestStop();
  // Waits for the body to return. Never from inside the body.
  void Join();
  // RequestStop, then Join.
  void Stop();

  bool StopRequested() const { return stop_.load(std::memory_order_acquire); }
  // Sleeps up to `duration`: false when a stop was requested (before or during the sleep).
  bool SleepFor(std::chrono::nanoseconds duration);
  // A body runs (started and not yet returned).
  bool Running() const { return running_.load(std::memory_order_acquire); }
  // A thread was started and not joined yet.
  bool Joinable() const { return thread_.joinable(); }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<bool> running_{false};
  std::function<void()> wake_;
  std::mutex sleepMutex_;
  std::condition_variable sleepWake_;
  std::thread thread_;
};

}  // namespace platform
