#pragma once
// A thread that calls a function at a fixed period on absolute monotonic deadlines.
// A tick that comes too late is skipped, never made up in a burst.

#include "platform/kernel/WorkerThread.h"

#include <atomic>
#include <cstdint>
#include <functional>

namespace platform {

class PeriodicTimer {
 public:
  PeriodicTimer() = default;
  PeriodicTimer(const PeriodicTimer&) = delete;
  PeriodicTimer& operator=(const PeriodicTimer&) = delete;
  ~PeriodicTimer() { Stop(); }

  // Starts calling `tick` every `periodMs` milliseconds on a thread of its own. False
  // when it runs already.
  bool Start(unsigned periodMs, std::function<void()> tick);
  // Stops and joins the thread; a tick in progress finishes first. Not from inside a tick.
  void Stop();
  bool running() const { return worker_.Joinable(); }
  // Ticks skipped because they came too late.
  uint64_t skipped() const { return skipped_.load(std::memory_order_relaxed); }

 private:
  void Run(int64_t periodNs);
  std::function<void()> tick_;
  std::atomic<uint64_t> skipped_{0};
  WorkerThread worker_;
};

}  // namespace platform
