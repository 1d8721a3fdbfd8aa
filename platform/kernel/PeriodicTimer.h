#pragma once
// A thread that calls a function at a fixed period on absolute deadlines.
//
// A wake-up that comes late never turns into a burst of calls: the function is called
// once. A plain tick does not learn what it missed (those periods are skipped); a
// counted tick is told how many periods passed since its last call and decides itself
// whether to make them up.

#include "platform/kernel/WorkerThread.h"

#include <atomic>
#include <cstdint>
#include <functional>

namespace platform {

// The time base of a timer, in nanoseconds: what time it is and a sleep until a time.
// The monotonic clock unless a test gives a simulated one. A sleep may return early;
// the timer then sleeps again.
struct TimerClock {
  std::function<int64_t()> now;
  std::function<void(int64_t deadlineNs)> sleepUntil;
};
TimerClock MonotonicTimerClock();

class PeriodicTimer {
 public:
  explicit PeriodicTimer(TimerClock clock = MonotonicTimerClock()) : clock_(std::move(clock)) {}
  PeriodicTimer(const PeriodicTimer&) = delete;
  PeriodicTimer& operator=(const PeriodicTimer&) = delete;
  ~PeriodicTimer() { Stop(); }

  // Starts calling `tick` every `periodMs` milliseconds on a thread of its own. False
  // when it runs already.
  bool Start(unsigned periodMs, std::function<void()> tick);
  // The same, telling `tick` the periods that passed since its last call (since the
  // start for the first): 1 when it is on time, more after a late wake-up or a tick
  // that overran its period.
  bool StartCounted(unsigned periodMs, std::function<void(uint64_t periods)> tick);
  // Stops and joins the thread; a tick in progress finishes first. Not from inside a tick.
  void Stop();
  bool running() const { return worker_.Joinable(); }
  // Periods that had no call of their own because the wake-up came too late.
  uint64_t skipped() const { return skipped_.load(std::memory_order_relaxed); }

 private:
  void Run(int64_t periodNs);
  const TimerClock clock_;
  std::function<void(uint64_t)> tick_;
  std::atomic<uint64_t> skipped_{0};
  WorkerThread worker_;
};

}  // namespace platform
