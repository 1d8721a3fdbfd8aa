/*
 * Runs a tick function on a worker thread against absolute deadlines, so the time a tick takes
 * does not add up as drift. Start wraps its plain tick as a counted one, and both share the loop
 * in Run.
 */
#include "platform/kernel/PeriodicTimer.h"

#include "platform/kernel/Clock.h"

#include <cerrno>
#include <ctime>

namespace platform {

TimerClock MonotonicTimerClock() {
  return TimerClock{MonotonicNs, [](int64_t deadlineNs) {
                      const timespec ts = ToTimespec(deadlineNs);
                      // An interrupted sleep resumes towards the same absolute deadline, so
                      // signals do not lengthen it.
                      while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
                      }
                    }};
}

bool PeriodicTimer::Start(unsigned periodMs, std::function<void()> tick) {
  if (!tick) return false;
  return StartCounted(periodMs, [tick = std::move(tick)](uint64_t) { tick(); });
}

bool PeriodicTimer::StartCounted(unsigned periodMs, std::function<void(uint64_t periods)> tick) {
  // Refusing while a worker exists also keeps tick_ from being replaced under a running thread.
  if (worker_.Joinable() || periodMs == 0 || !tick) return false;
  tick_ = std::move(tick);
  return worker_.Start([this, periodNs = int64_t(periodMs) * 1000000] { Run(periodNs); });
}

void PeriodicTimer::Stop() { worker_.Stop(); }

void PeriodicTimer::Run(int64_t periodNs) {
  int64_t deadline = clock_.now() + periodNs;
  while (true) {
    clock_.sleepUntil(deadline);
    if (worker_.StopRequested()) return;
    const int64_t now = clock_.now();
    if (now < deadline) continue;
    // Every deadline up to now has passed: one call for all of them.
    const int64_t periods = (now - deadline) / periodNs + 1;
    // With a 10 ms period, a deadline of 100 and a wake-up at 125, periods is 25 / 10 + 1 = 3: the
    // next deadline is 130 and two periods count as skipped.
    deadline += periods * periodNs;
    if (periods > 1) skipped_.fetch_add(static_cast<uint64_t>(periods - 1), std::memory_order_relaxed);
    tick_(static_cast<uint64_t>(periods));
  }
}

}  // namespace platform
