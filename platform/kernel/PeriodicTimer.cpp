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
  if (thread_.joinable() || periodMs == 0 || !tick) return false;
  tick_ = std::move(tick);
  stop_.store(false);
  thread_ = std::thread(&PeriodicTimer::Run, this, int64_t(periodMs) * 1000000);
  return true;
}

void PeriodicTimer::Stop() {
  if (!thread_.joinable()) return;
  stop_.store(true);
  thread_.join();
}

void PeriodicTimer::Run(int64_t periodNs) {
  int64_t deadline = MonotonicNs() + periodNs;
  while (true) {
    SleepUntil(deadline);
    if (stop_.load()) return;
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
