#pragma once
// The host in the test process: the processor image with its default configuration, and a
// counter the test moves by hand (sleeping moves it too), so time-driven work runs exactly
// and at once.

#include "tavrelserver/core/nspDefaults.h"
#include "tavrelserver/core/nspImage.h"
#include "tavrelserver/core/nspParams.h"
#include "tavrelserver/host/nspHost.h"
#include "tavrelserver/host/rateTimer.h"
#include "tavrelserver/tests/TavrelTestSupport.h"

#include "platform/kernel/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace hosttest {

constexpr uint64_t kNsPerMs = 1000000;

// The hand-moved counter: nanoseconds, starting well away from 0 (0 means "read it").
inline uint64_t g_now = 1000 * kNsPerMs;
inline uint64_t FakeTicks() { return g_now; }
inline void FakeSleep(uint32_t milliseconds) { g_now += milliseconds * kNsPerMs; }
inline const TimerClock kFakeClock = {FakeTicks, 1e9, FakeSleep};

class Host : public ::testing::Test {
 protected:
  void SetUp() override {
    TimerUseClock(&kFakeClock);
    if (!nspmem) {
      ASSERT_EQ(init_nspmem(), 0);
    }
    g_params.deviceType = NSP_DEVICE_PLAYER;
    g_params.speed = 1.0f;
    g_params.realTimeTicks = 0;
    g_bSetFEChans = 1;
    init_nspconfig();
    nspmem->ring = NspRingHeader{};
    nspmem->clock = 0;
  }
  void TearDown() override { TimerUseClock(nullptr); }

  void Advance(uint64_t ns) { g_now += ns; }

  platform::testing::TestEnvironment env;
};

// What `work` printed on standard output.
template <typename Work>
std::string Printed(Work work) {
  ::testing::internal::CaptureStdout();
  work();
  fflush(stdout);
  return ::testing::internal::GetCapturedStdout();
}

}  // namespace hosttest
