/*
 * Gives a timer a clock whose sleep moves now_ forward instead of waiting. The timer's thread
 * advances the time through SleepUntil, while the test polls ended_ in WaitForEnd against the real
 * steady clock.
 */
#include "platform/kernel/testing/SimulatedTimerClock.h"

#include <algorithm>
#include <thread>

namespace platform::testing {

TimerClock SimulatedTimerClock::Clock() {
  return TimerClock{[this] { return Now(); }, [this](int64_t deadlineNs) { SleepUntil(deadlineNs); }};
}

void SimulatedTimerClock::SleepUntil(int64_t deadlineNs) {
  if (deadlineNs > end_) {
    // Stored before ended_, so whoever sees the end also reads the final time.
    now_.store(end_, std::memory_order_release);
    ended_.store(true, std::memory_order_release);
    // Time stands still now: let the test stop the timer.
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    return;
  }
  const int64_t late = lateness_ ? std::max<int64_t>(lateness_(deadlineNs), 0) : 0;
  // With an end of 100, a deadline of 90 and a lateness of 30, time becomes 100, not 120; ended_
  // waits for a deadline beyond 100.
  now_.store(std::min(deadlineNs + late, end_), std::memory_order_release);
}

bool SimulatedTimerClock::WaitForEnd(std::chrono::milliseconds timeout) const {
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (!ended_.load(std::memory_order_acquire)) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace platform::testing
