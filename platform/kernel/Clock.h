#pragma once
// The monotonic clock in nanoseconds, the one time base of timed waits and periodic work:
// it never steps back when the wall clock is set.

#include <cstdint>
#include <ctime>

namespace platform {

inline int64_t MonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

inline timespec ToTimespec(int64_t ns) {
  return timespec{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
}

}  // namespace platform
