// The numbers of a unit, the statistics over the list, the clock of a running
// measurement, and the points of the wave cell.

#include "Clarimeter/core/RunClock.h"
#include "Clarimeter/core/SnrStatistics.h"
#include "Clarimeter/core/UnitWave.h"
#include "Clarimeter/core/WaveDrawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <tuple>

namespace clarimeter {
namespace {

// A front end's scaling: 8191 µV over 32764 steps, a factor of exactly 1/4.
constexpr qzSCALING kFrontEnd{-32764, 32764, -8191, 8191, 1, "uV"};

// Two waveforms of four samples whose means are 20, 10, 20 and 40. Expected values in the tests
// below are worked out from these samples.
CUnitWave TwoWaveforms() {
  CUnitWave wave(3, 1);
  const int16_t first[] = {10, 20, 30, 40};
  const int16_t second[] = {30, 0, 10, 40};
  wave.AddWaveform(first, 4);
  wave.AddWaveform(second, 4);
  return wave;
}

TEST(UnitWave, MeanNoiseSignalAndRatioOfTwoWaveforms) {
  const CUnitWave wave = TwoWaveforms();
  EXPECT_EQ(wave.count, 2u);
  EXPECT_DOUBLE_EQ(wave.sum[1], 20.0);
  // The deviation is measured against the mean that includes the new waveform.
  EXPECT_DOUBLE_EQ(wave.sqdev[0], 100.0);
  EXPECT_DOUBLE_EQ(wave.sqdev[3], 0.0);

  int16_t mean[4] = {};
  wave.GetMeanWaveform(mean, 4, kFrontEnd);
  // The means times 1/4 are 5, 2.5, 5 and 10; the 2.5 is truncated to 2.
  EXPECT_EQ(std::vector<int16_t>(mean, mean + 4), (std::vector<int16_t>{5, 2, 5, 10}));
  // The second waveform is 10 away from the new mean in three samples and 0 in the last, so the
  // squared deviations sum to 300. Divided by 2 waveforms and 4 samples that is 37.5 under the
  // root; the last / 4 is the front end's scaling.
  const double noise = 2.828 * std::sqrt(300.0 / 2 / 4) / 4;
  EXPECT_NEAR(wave.GetNoise(4, kFrontEnd), noise, 1e-12);

  const UnitValues values = ComputeUnitValues(wave, 4, kFrontEnd);
  // Over the four samples alone, peak to peak would be 10 - 2 = 8.
  EXPECT_EQ(values.signal, 10) << "the zeros after the spike length are the minimum";
  EXPECT_NEAR(values.snr, 10 / noise, 1e-12);
  EXPECT_EQ(values.mean[4], 0);
}

TEST(UnitWave, OneWaveformHasNoNoiseAndNoRatio) {
  CUnitWave wave(1, 0);
  const int16_t samples[48] = {100, 200};
  wave.AddWaveform(samples, 48);
  // A single waveform equals its own mean, so the noise is 0 and the ratio has to be set to 0
  // instead of dividing by it. The signal is 200 / 4 = 50, measured from the zeros in the other
  // samples.
  const UnitValues values = ComputeUnitValues(wave, 48, kFrontEnd);
  EXPECT_EQ(values.noise, 0.0);
  EXPECT_EQ(values.snr, 0.0);
  EXPECT_EQ(values.signal, 50);
}

TEST(UnitWave, ScalingsWithoutGainOrRangeAndExtremeValuesStayFinite) {
  const CUnitWave wave = TwoWaveforms();
  // The first scaling has no digital range and the second a gain of 0. Both fall back to a factor
  // of 1, so the noise is the root of 37.5 without the / 4 above.
  for (const qzSCALING& scaling : {qzSCALING{0, 0, 0, 8191, 1, ""}, qzSCALING{-32764, 32764, 0, 8191, 0, ""}}) {
    int16_t mean[4] = {};
    wave.GetMeanWaveform(mean, 4, scaling);
    EXPECT_EQ(mean[3], 40) << "the unscaled value";
    EXPECT_NEAR(wave.GetNoise(4, scaling), 2.828 * std::sqrt(37.5), 1e-12);
  }
  // A mean of -32768 and one of 32767 scaled up by 4: saturated, not wrapped.
  CUnitWave wide(2, 1);
  int16_t low[2] = {-32768, 32767};
  wide.AddWaveform(low, 2);
  // Even after both means are saturated their difference is 32767 + 32768 = 65535, so the signal
  // needs a limit of its own.
  const UnitValues values = ComputeUnitValues(wide, 2, qzSCALING{-8191, 8191, -32764, 32764, 1, ""});
  EXPECT_EQ(values.mean[0], -32768);
  EXPECT_EQ(values.mean[1], 32767);
  EXPECT_EQ(values.signal, 32767) << "peak to peak saturates";
  EXPECT_EQ(TruncateToInt16(std::nan("")), 0);
  EXPECT_EQ(TruncateToInt16(-2.9), -2);
}

// The second argument counts 32-bit words: the first 4 hold no samples and each further one holds
// two, so 4 + 10 words give 20. The result is also held to the spike length and to 128, and fewer
// than 4 words must give 0, not a wrapped negative count.
TEST(UnitWave, SamplesAreBoundedByTheSpikeLengthAndThePacket) {
  EXPECT_EQ(SamplesToAdd(48, 4 + 24), 48u);
  EXPECT_EQ(SamplesToAdd(48, 4 + 10), 20u) << "a short packet";
  EXPECT_EQ(SamplesToAdd(300, 4 + 150), 128u);
  EXPECT_EQ(SamplesToAdd(48, 3), 0u) << "an event packet of 12 bytes holds no samples";
  EXPECT_EQ(SamplesToAdd(48, 0), 0u);
}

TEST(SnrStatistics, ZerosTakeNoPartAndTheMedianIsTheUpperMiddle) {
  // The two zeros are dropped before anything is computed; counted in, they would make the lowest
  // value 0 and the average 15 / 7.
  SnrStatistics odd = ComputeStatistics({5, 0, 1, 4, 2, 3, 0});
  EXPECT_EQ(odd.lowest, 1);
  EXPECT_EQ(odd.highest, 5);
  EXPECT_EQ(odd.average, 3);
  EXPECT_EQ(odd.median, 3);
  // The middle pair is 2 and 3: the upper one is taken, not their average of 2.5.
  EXPECT_EQ(ComputeStatistics({4, 3, 2, 1}).median, 3);
  // With no values left after the zeros are dropped, the results are 0 instead of a division by an
  // empty count.
  const SnrStatistics none = ComputeStatistics({0, 0});
  EXPECT_EQ(none.highest, 0);
  EXPECT_EQ(none.median, 0);
  EXPECT_EQ(ComputeStatistics({}).average, 0);
}

// Heartbeats of instrument 0 until `seconds` of ticks have passed; the counters shown and
// the heartbeat at which the run paused.
struct ClockRun {
  std::map<int, int> shown;  // second boundary number -> counter
  std::set<int> minutesAt;   // boundaries at which the label became "Minutes "
  int pausedAtTick = -1;
};
ClockRun RunFor(RunClock& clock, bool autoPause, uint32_t pauseSeconds, int heartbeats) {
  ClockRun run;
  int boundary = 0;
  for (int beat = 0; beat < heartbeats; ++beat) {
    const ClockStep step = clock.OnHeartbeat(0, autoPause, pauseSeconds);
    // The loop ends before a pausing step's counter is recorded, so a counter expected in `shown`
    // has to come on an earlier heartbeat than the pause.
    if (step.pause) {
      run.pausedAtTick = clock.TickCount();
      break;
    }
    if (!step.showCounter) continue;
    run.shown[++boundary] = step.counter;
    if (step.minutesLabel) run.minutesAt.insert(boundary);
  }
  return run;
}

TEST(RunClock, WithAutoPauseTheCounterCountsDownAndTheRunPausesAtTick1200) {
  RunClock clock;
  clock.Enter();
  // Five heartbeats make a tick and 20 ticks a second, so 60 seconds are 1200 ticks. The 100000
  // heartbeats, 1000 seconds' worth, only bound the loop if no pause comes.
  const ClockRun run = RunFor(clock, true, 60, 100000);
  EXPECT_EQ(run.shown.at(1), 59);
  EXPECT_EQ(run.shown.at(2), 58);
  EXPECT_EQ(run.shown.at(60), 0);
  EXPECT_EQ(run.pausedAtTick, 1200);
}

TEST(RunClock, WithoutAutoPauseSecondsThenMinutesFrom600) {
  RunClock clock;
  clock.Enter();
  const ClockRun run = RunFor(clock, false, 60, 5 * 20 * 700);
  // Past 600 the counter is whole minutes, one second behind the boundary number: (660 - 1) / 60 =
  // 10 and (661 - 1) / 60 = 11.
  const std::map<int, int> expected{{1, 1}, {2, 2}, {600, 600}, {601, 10}, {660, 10}, {661, 11}, {700, 11}};
  for (auto [boundary, counter] : expected) EXPECT_EQ(run.shown.at(boundary), counter) << boundary;
  EXPECT_EQ(run.minutesAt, std::set<int>{601});
}

TEST(RunClock, OnlyTheFirstInstrumentsHeartbeatsCountAndTheDividerGoesOnAcrossEntries) {
  RunClock clock;
  clock.Enter();
  int ticks = 0;
  for (int beat = 0; beat < 100; ++beat) {
    // Instrument 1 is heard first after Enter, so only its 100 heartbeats reach the divider and
    // make 20 ticks; counting both instruments would make 40.
    ticks += clock.OnHeartbeat(1, false, 0).tick;
    ticks += clock.OnHeartbeat(2, false, 0).tick;  // a second instrument
  }
  EXPECT_EQ(ticks, 20);
  clock.OnHeartbeat(1, false, 0);
  clock.OnHeartbeat(1, false, 0);
  clock.Enter();  // the divider keeps its count: three more heartbeats make the next tick
  EXPECT_FALSE(clock.OnHeartbeat(2, false, 0).tick);
  EXPECT_FALSE(clock.OnHeartbeat(2, false, 0).tick);
  EXPECT_TRUE(clock.OnHeartbeat(2, false, 0).tick) << "after a new entry any instrument may be the first";
  // The 20 ticks of the earlier entry are not carried over, and the first tick of an entry reads
  // as 0, not 1.
  EXPECT_EQ(clock.TickCount(), 0);
}

TEST(WaveDrawing, PointsSpreadOverTheCellAndStayInside) {
  MeanWave mean{};
  mean[0] = 20;
  mean[1] = -30000;
  mean[3] = 30000;
  // 250 * 8191 / 32764 is 62.5, which integer division cuts to 62.
  const int64_t scale = WaveScale(250, kFrontEnd);  // 250 steps of 1/4 µV
  EXPECT_EQ(scale, 62);
  // Three gaps over a width of 30 put the points 10 apart. The middle is y = 10 and offsets stay
  // within -10 to 10: the -30000 gives 4838 before the clamp.
  const auto points = WavePoints(10, 0, 40, 20, mean, 4, scale);
  ASSERT_EQ(points.size(), 4u);
  EXPECT_EQ(points[0], (WavePoint{10, 7})) << "20 x 20 / 62 / -2 = -3";
  EXPECT_EQ(points[1], (WavePoint{20, 20})) << "clamped to the bottom";
  EXPECT_EQ(points[2], (WavePoint{30, 10}));
  EXPECT_EQ(points[3], (WavePoint{40, 0})) << "clamped to the top";
  // No scale: flat at mid-height; fewer than two points: nothing.
  for (const WavePoint& p : WavePoints(10, 0, 40, 20, mean, 4, WaveScale(0, kFrontEnd))) EXPECT_EQ(p.y, 10);
  EXPECT_EQ(WaveScale(250, qzSCALING{0, 0, 0, 8191, 1, ""}), 0);
  EXPECT_TRUE(WavePoints(10, 0, 40, 20, mean, 1, scale).empty());
  EXPECT_EQ(WavePoints(10, 0, 40, 20, mean, 300, scale).size(), 128u);
}

}  // namespace
}  // namespace clarimeter
