// The processor time the benchmarks read of a program: a thread that has ended keeps its
// share in it.
#include "bench/support/ProgramWorld.h"

#include <gtest/gtest.h>

#include <time.h>
#include <unistd.h>

#include <thread>

namespace {

double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

TEST(CpuSeconds, CountsTheThreadsThatHaveEnded) {
  const double before = bench::CpuSeconds(getpid());
  std::thread busy([] {
    const double start = ThreadSeconds();
    while (ThreadSeconds() - start < 0.3) {
    }
  });
  busy.join();
  // The thread ran 0.3 s on a processor; the account counts in hundredths.
  EXPECT_GE(bench::CpuSeconds(getpid()) - before, 0.28);
}

}  // namespace
