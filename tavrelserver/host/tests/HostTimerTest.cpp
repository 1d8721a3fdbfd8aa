// Rate timers on a counter the test moves: speeds, catching up after a stall, link pacing
// by the ring fill, and exact time over a day.

#include "tavrelserver/host/tests/HostTestSupport.h"

#include <cmath>

namespace {

using hosttest::Host;

constexpr double kFreq = 1e9;

RateTimer Tuned(uint32_t rate, double speed, uint64_t start) {
  RateTimer timer{rate, speed};
  TimerTune(&timer);
  TimerStart(&timer, start);
  return timer;
}

// Events a timer yields while the counter moves over `span` ns in `step` ns steps, each
// reading taking every event then due.
uint64_t EventsOver(RateTimer* timer, uint64_t from, uint64_t span, uint64_t step) {
  uint64_t events = 0;
  for (uint64_t now = from + step; now <= from + span; now += step)
    while (TimerTick(timer, now)) ++events;
  return events;
}

TEST_F(Host, SpeedSetsTheSampleClockWhileTheRealTimeClocksStayAtTheirRates) {
  const uint64_t start = 5000;
  RateTimer sample = Tuned(30000, 2.0, start);
  RateTimer real = Tuned(30000, 1.0, start);
  RateTimer audio = Tuned(8000, 1.0, start);
  EXPECT_NEAR(double(EventsOver(&sample, start, uint64_t(kFreq), 7000)), 60000, 1);
  EXPECT_NEAR(double(EventsOver(&real, start, uint64_t(kFreq), 7000)), 30000, 1);
  EXPECT_NEAR(double(EventsOver(&audio, start, uint64_t(kFreq), 7000)), 8000, 1);
  EXPECT_DOUBLE_EQ(sample.nominalTicksPerEvent, kFreq / 30000);
  EXPECT_DOUBLE_EQ(sample.ticksPerEvent, kFreq / 60000);

  // Speed 0: an event on every call, the counter never consulted.
  RateTimer fast = Tuned(30000, 0.0, start);
  EXPECT_EQ(fast.ticksPerEvent, 0.0);
  for (int k = 0; k < 1000; ++k) ASSERT_EQ(TimerTick(&fast, start), 1);
  EXPECT_EQ(fast.eventsDone, 1000u);
}

TEST_F(Host, AfterAStallTheBacklogIsWorkedOffOneEventPerCallWithoutSkipping) {
  const uint64_t start = 7000;
  RateTimer timer = Tuned(30000, 1.0, start);
  EXPECT_EQ(TimerTick(&timer, start), 0);
  // A stall of one second: one event per call, with or without a new reading.
  const uint64_t later = start + uint64_t(kFreq);
  EXPECT_EQ(TimerTick(&timer, later), 1);
  EXPECT_EQ(timer.eventsDone, 1u);
  EXPECT_GE(timer.eventsDue, 29999u);
  const uint64_t due = timer.eventsDue;
  uint64_t calls = 1;
  hosttest::g_now = 0;  // a call without a reading must not look at the counter while events wait
  while (TimerTick(&timer, 0)) ++calls;
  EXPECT_EQ(calls, due);
  EXPECT_EQ(timer.eventsDone, due);
  EXPECT_DOUBLE_EQ(TimerElapsed(&timer), double(due) / 30000);

  // A restart counts from the new start, keeping the elapsed time until the next event.
  TimerStart(&timer, later);
  EXPECT_EQ(timer.eventsDone, 0u);
  EXPECT_DOUBLE_EQ(TimerElapsed(&timer), double(due) / 30000);
  EXPECT_EQ(TimerTick(&timer, later - 10), 0);  // a reading before the start counts as no time
}

TEST_F(Host, OverADayEveryTimerStaysWithinOneEventOfExact) {
  const uint64_t start = 123456789;
  const uint64_t day = 86400ull * uint64_t(kFreq);
  for (const uint32_t rate : {30000u, 8000u}) {
    RateTimer timer = Tuned(rate, 1.0, start);
    for (uint64_t t = day / 997; t <= day; t += day / 997) {
      timer.eventsDone = 0;
      TimerTick(&timer, start + t);
      const double exact = std::floor(double(t) * rate / kFreq);
      ASSERT_NEAR(double(timer.eventsDue), exact, 1.0) << rate << " Hz at " << t << " ns";
    }
  }
  // The last two seconds of a day, reading by reading: every event on time, and the audio
  // clock's seconds and microseconds exact.
  RateTimer sample = Tuned(30000, 1.0, start);
  RateTimer audio = Tuned(8000, 1.0, start);
  const uint64_t from = day - 2 * uint64_t(kFreq);
  sample.eventsDone = uint64_t(std::floor(double(from) * 30000 / kFreq));
  audio.eventsDone = uint64_t(std::floor(double(from) * 8000 / kFreq));
  for (uint64_t t = from; t <= day; t += 10000) {
    while (TimerTick(&sample, start + t)) {
    }
    while (TimerTick(&audio, start + t)) {
      uint32_t seconds = 0, microseconds = 0;
      TimerElapsedParts(&audio, &seconds, &microseconds);
      ASSERT_EQ(uint64_t(seconds) * 8000 + uint64_t(microseconds) / 125, audio.eventsDone);
      ASSERT_EQ(microseconds % 125, 0u);
    }
    ASSERT_NEAR(double(sample.eventsDone), std::floor(double(t) * 30000 / kFreq), 1.0) << t;
    ASSERT_NEAR(double(audio.eventsDone), std::floor(double(t) * 8000 / kFreq), 1.0) << t;
  }
  uint32_t seconds = 0, microseconds = 0;
  audio.eventsDone = 86400ull * 8000 + 1;
  TimerElapsedParts(&audio, &seconds, &microseconds);
  EXPECT_EQ(seconds, 86400u);
  EXPECT_EQ(microseconds, 125u);
}

TEST_F(Host, ALinkClockRunsFasterAsTheRingFillsAndNeverSlowerThanRealTime) {
  nspmem->sysinfo.runlevel = qzRUNLEVEL_RUNNING;
  const double nominal = kFreq / 30000;
  struct Case {
    uint32_t fill;
    double from;    // ticks per event before, as a share of nominal
    double after;   // and after
    bool warning;
  };
  const Case cases[] = {
      {8001, 1.0, 0.0, true},     {8000, 1.0, 0.0, false},  {7101, 1.0, 0.0, false},
      {7100, 1.0, 0.9, false},    {5001, 1.0, 0.9, false},  {5000, 1.0, 0.95, false},
      {4001, 1.0, 0.95, false},   {4000, 0.5, 0.5, false},  {2000, 0.5, 0.5, false},
      {1999, 0.5, 0.5265, false}, {1999, 1.0, 1.0, false},  {1999, 0.0, 0.0, false},
      {100, 0.99, 1.0, false},
  };
  for (const Case& c : cases) {
    RateTimer timer = Tuned(30000, 1.0, 1000);
    timer.ticksPerEvent = c.from * nominal;
    nspmem->ring.output = 8000;
    NspStoreWriteIndex(8000 + c.fill);
    const std::string printed = hosttest::Printed([&] { TimerFineTune(&timer); });
    EXPECT_NEAR(timer.ticksPerEvent, c.after * nominal, 1e-9) << c.fill << " from " << c.from;
    EXPECT_EQ(printed.find("\nDevice buffer is very low; possible data loss!\n") != std::string::npos, c.warning)
        << c.fill << ": " << printed;
  }
  // Compounding: every event of a filling ring shortens the spacing again; standby leaves it.
  RateTimer timer = Tuned(30000, 1.0, 1000);
  NspStoreWriteIndex(nspmem->ring.output + 6000);
  TimerFineTune(&timer);
  TimerFineTune(&timer);
  EXPECT_NEAR(timer.ticksPerEvent, 0.81 * nominal, 1e-9);
  nspmem->sysinfo.runlevel = 30;
  NspStoreWriteIndex(nspmem->ring.output + 7500);
  TimerFineTune(&timer);
  EXPECT_NEAR(timer.ticksPerEvent, 0.81 * nominal, 1e-9);
}

}  // namespace
