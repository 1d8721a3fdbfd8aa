// The pump's thread on a simulated clock: a wake-up that comes late runs the ticks it
// missed, so the instrument's clock and its samples keep up with real time. Also run
// under ThreadSanitizer.
#include "NexoraSim/engine/PumpThread.h"
#include "NexoraSim/engine/tests/pump/PumpTesting.h"
#include "platform/kernel/Log.h"
#include "platform/kernel/testing/SimulatedTimerClock.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <random>

namespace {

using namespace pumptest;
using platform::testing::SimulatedTimerClock;

constexpr int64_t kMs = 1000000;
constexpr uint32_t kSamplesPerTick = 300;  // the instrument's 30 kHz clock over 10 ms

// Catches the diagnostic lines while it lives.
class LogLines {
 public:
  LogLines() {
    m_before = platform::SetLogSink([this](platform::LogLevel, const std::string& line) {
      std::lock_guard lock(m_mutex);
      m_lines.push_back(line);
    });
  }
  ~LogLines() { platform::SetLogSink(m_before); }
  std::vector<std::string> Lines() const {
    std::lock_guard lock(m_mutex);
    return m_lines;
  }

 private:
  platform::LogSink m_before;
  mutable std::mutex m_mutex;
  std::vector<std::string> m_lines;
};

TEST(PumpCatchUp, ALateWakeUpIsFollowedByTheTicksItMissed) {
  struct Case {
    int64_t stallMs;  // how late the wake-up for 50 ms comes
    uint32_t burst;   // ticks that wake-up runs
    uint32_t ticks;   // ticks in 300 ms
    const char* log;  // what the log says, if anything
  };
  const Case cases[] = {
      {35, 4, 30, nullptr},                             // wakes at 85 ms: the ticks of 50, 60, 70 and 80 ms
      {95, 10, 30, nullptr},                            // the longest stall made up in full
      {150, 10, 24, "woke 150 ms late: 6 ticks lost"},  // 16 periods passed, 10 are run
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stallMs);
    PumpBench bench;
    bench.BringUp();
    const uint32_t ticksBefore = bench.pump->TickCount();
    const uint64_t clockBefore = bench.sim.TimeStamp();
    LogLines log;
    std::vector<uint32_t> ticksAtSleep;  // written on the pump's thread only
    SimulatedTimerClock clock(300 * kMs, [&](int64_t deadline) {
      ticksAtSleep.push_back(bench.pump->TickCount() - ticksBefore);
      return deadline == 50 * kMs ? c.stallMs * kMs : 0;
    });
    nexora::PumpThread thread(*bench.pump, clock.Clock());
    ASSERT_TRUE(thread.Start(0));
    ASSERT_TRUE(clock.WaitForEnd());
    thread.Stop();

    // One tick per wake-up, except the late one, which runs its burst.
    std::vector<uint32_t> perWake;
    for (size_t k = 1; k < ticksAtSleep.size(); ++k) perWake.push_back(ticksAtSleep[k] - ticksAtSleep[k - 1]);
    ASSERT_GE(perWake.size(), 5u);
    EXPECT_EQ(perWake[4], c.burst);
    EXPECT_EQ(std::count(perWake.begin(), perWake.end(), 1u), std::ptrdiff_t(perWake.size() - 1));
    EXPECT_EQ(bench.pump->TickCount() - ticksBefore, c.ticks);
    EXPECT_EQ(bench.sim.TimeStamp() - clockBefore, uint64_t(c.ticks) * kSamplesPerTick);
    const std::vector<std::string> lines = log.Lines();
    if (c.log) {
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_NE(lines[0].find(c.log), std::string::npos) << lines[0];
    } else {
      EXPECT_TRUE(lines.empty());
    }
  }
}

TEST(PumpCatchUp, AMinuteWithRandomStallsHoldsThirtyThousandSamplesEachSecond) {
  constexpr uint32_t kGroup = 5;  // 30 kS/s
  PumpBench bench;
  bench.BringUp();
  ASSERT_EQ(qzSetAinpSampling(1, 0, kGroup, 0), 0);
  ASSERT_EQ(qzSetAinpSampling(2, 0, kGroup, 0), 0);
  bench.Tick(2);
  ASSERT_EQ(bench.Image().groupinfo[0][kGroup - 1].length, 2u);
  bench.sim.Image().sysinfo.runlevel = qzRUNLEVEL_RUNNING;  // the generator goes on
  bench.Published();
  const uint32_t ticksBefore = bench.pump->TickCount();
  const uint64_t clockBefore = bench.sim.TimeStamp();

  // About one wake-up in 20 comes up to 95 ms late.
  std::mt19937 random(55);  // used on the pump's thread only
  SimulatedTimerClock clock(
      60000 * kMs, [&random](int64_t) -> int64_t { return random() % 20 ? 0 : int64_t(random() % 95 + 1) * kMs; });
  LogLines log;
  nexora::PumpThread thread(*bench.pump, clock.Clock());
  std::map<uint64_t, uint32_t> perSecond;  // samples by second of the instrument's clock
  auto count = [&] {
    bench.ForEachPublished([&](const qzPKT_HEADER& p) {
      if (p.chid == 0 && p.type == kGroup) {
        EXPECT_EQ(p.dlen, 1u);  // one sample of each of the two channels
        ++perSecond[(p.time - clockBefore - kSamplesPerTick) / 30000];
      }
    });
  };
  ASSERT_TRUE(thread.Start(0));
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!clock.WaitForEnd(std::chrono::milliseconds(5)) && std::chrono::steady_clock::now() < giveUp) count();
  thread.Stop();
  count();

  EXPECT_EQ(bench.pump->TickCount() - ticksBefore, 6000u);
  EXPECT_EQ(bench.sim.TimeStamp() - clockBefore, 60u * 30000);
  ASSERT_EQ(perSecond.size(), 60u);
  for (const auto& [second, samples] : perSecond) EXPECT_EQ(samples, 30000u) << "second " << second;
  EXPECT_TRUE(log.Lines().empty());
}

}  // namespace
