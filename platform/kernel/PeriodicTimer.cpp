#include "platform/kernel/PeriodicTimer.h"

#include <cerrno>
#include <ctime>

namespace platform {
namespace {

int64_t NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void SleepUntil(int64_t deadlineNs) {
  timespec ts{static_cast<time_t>(deadlineNs / 1000000000), static_cast<long>(deadlineNs % 1000000000)};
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
  int64_t deadline = NowNs() + periodNs;
  while (true) {
    SleepUntil(deadline);
    if (stop_.load()) return;
    tick_();
    deadline += periodNs;
    const int64_t now = NowNs();
    if (now >= deadline) {
      const int64_t missed = (now - deadline) / periodNs + 1;
      skipped_.fetch_add(static_cast<uint64_t>(missed), std::memory_order_relaxed);
      deadline += missed * periodNs;
    }
  }
}

}  // namespace platform
