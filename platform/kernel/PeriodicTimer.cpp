#include "platform/kernel/PeriodicTimer.h"

#include "platform/kernel/Clock.h"

#include <cerrno>
#include <ctime>

namespace platform {
namespace {

void SleepUntil(int64_t deadlineNs) {
  const timespec ts = ToTimespec(deadlineNs);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}

}  // namespace

bool PeriodicTimer::Start(unsigned periodMs, std::function<void()> tick) {
  if (worker_.Joinable() || periodMs == 0 || !tick) return false;
  tick_ = std::move(tick);
  return worker_.Start([this, periodNs = int64_t(periodMs) * 1000000] { Run(periodNs); });
}

void PeriodicTimer::Stop() { worker_.Stop(); }

void PeriodicTimer::Run(int64_t periodNs) {
  int64_t deadline = MonotonicNs() + periodNs;
  while (true) {
    SleepUntil(deadline);
    if (worker_.StopRequested()) return;
    tick_();
    deadline += periodNs;
    const int64_t now = MonotonicNs();
    if (now >= deadline) {
      const int64_t missed = (now - deadline) / periodNs + 1;
      skipped_.fetch_add(static_cast<uint64_t>(missed), std::memory_order_relaxed);
      deadline += missed * periodNs;
    }
  }
}

}  // namespace platform
