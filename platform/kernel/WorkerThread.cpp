/*
 * Runs a body on a std::thread and coordinates its end through two atomics: stop_ carries the
 * request to the body, and running_ falls back to false once the body returns. SleepFor waits on
 * sleepWake_ with stop_ as its predicate, so a request ends the sleep early.
 */
#include "platform/kernel/WorkerThread.h"

#include <system_error>

namespace platform {

bool WorkerThread::Start(std::function<void()> body, std::function<void()> wake) {
  if (running_.load(std::memory_order_acquire) || !body) return false;
  if (thread_.joinable()) thread_.join();  // a body that ended by itself
  wake_ = std::move(wake);
  stop_.store(false, std::memory_order_release);
  // Set before the thread exists: a body that returns at once would otherwise have its false
  // overwritten by this true.
  running_.store(true, std::memory_order_release);
  try {
    thread_ = std::thread([this, body = std::move(body)] {
      body();
      running_.store(false, std::memory_order_release);
    });
  } catch (const std::system_error&) {
    running_.store(false, std::memory_order_release);
    return false;
  }
  return true;
}

void WorkerThread::RequestStop() {
  {
    // Under the sleep lock: a body between its check and its wait cannot miss the wake.
    std::lock_guard lock(sleepMutex_);
    stop_.store(true, std::memory_order_release);
  }
  sleepWake_.notify_all();
  if (wake_) wake_();
}

void WorkerThread::Join() {
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void WorkerThread::Stop() {
  RequestStop();
  Join();
}

bool WorkerThread::SleepFor(std::chrono::nanoseconds duration) {
  std::unique_lock lock(sleepMutex_);
  return !sleepWake_.wait_for(lock, duration, [this] { return stop_.load(std::memory_order_acquire); });
}

}  // namespace platform
