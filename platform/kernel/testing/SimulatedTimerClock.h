#pragma once
// A clock for timers under test. Simulated time starts at 0, stands still while a tick
// runs, and jumps to each deadline the timer sleeps for, plus the delay that `lateness`
// gives that wake-up (a stall of the host). At `endNs` it stops: a sleep past the end
// brings time to the end and then returns without moving it, so the timer serves every
// deadline up to the end and then only waits to be stopped.
//
//   platform::testing::SimulatedTimerClock clock(60'000'000'000, [](int64_t) { return 0; });
//   platform::PeriodicTimer timer(clock.Clock());
//   timer.StartCounted(10, ...);
//   ASSERT_TRUE(clock.WaitForEnd());
//   timer.Stop();

#include "platform/kernel/PeriodicTimer.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

namespace platform::testing {

class SimulatedTimerClock {
 public:
  // `lateness` runs on the timer's thread, before the wake-up for `deadlineNs`.
  using Lateness = std::function<int64_t(int64_t deadlineNs)>;

  SimulatedTimerClock(int64_t endNs, Lateness lateness) : end_(endNs), lateness_(std::move(lateness)) {}
  SimulatedTimerClock(const SimulatedTimerClock&) = delete;
  SimulatedTimerClock& operator=(const SimulatedTimerClock&) = delete;

  // The clock to give the timer; it refers to this object, which must outlive the timer.
  TimerClock Clock();
  int64_t Now() const { return now_.load(std::memory_order_acquire); }
  // Waits until the timer has slept past the end; false after `timeout`.
  bool WaitForEnd(std::chrono::milliseconds timeout = std::chrono::seconds(120)) const;

 private:
  void SleepUntil(int64_t deadlineNs);

  const int64_t end_;
  const Lateness lateness_;
  std::atomic<int64_t> now_{0};
  std::atomic<bool> ended_{false};
};

}  // namespace platform::testing
