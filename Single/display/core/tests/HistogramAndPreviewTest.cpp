#include "Single/display/core/IntervalHistogram.h"
#include "Single/display/core/PreviewColumns.h"

#include <gtest/gtest.h>

namespace display {
namespace {

// Adds spikes whose intervals are `ticks(i)` for i = 0 .. count - 1 after a first spike.
template <typename Ticks>
uint64_t AddIntervals(IntervalHistogram& histogram, uint64_t start, int count, Ticks ticks) {
  histogram.AddSpike(start);
  for (int i = 0; i < count; ++i) histogram.AddSpike(start += ticks(i));
  return start;
}

TEST(IntervalHistogram, IntervalsFallIntoBinsOfThirtyTicksPerMillisecond) {
  IntervalHistogram histogram;
  EXPECT_EQ(histogram.AddSpike(1000), 0u);  // the first spike gives no interval
  EXPECT_EQ(histogram.RingCount(), 0);
  EXPECT_EQ(histogram.AddSpike(1059), 1u << 1);
  EXPECT_EQ(histogram.Count(1), 1);
  histogram.AddSpike(1059 + 750);  // bin 25: stored, counted in no bar
  EXPECT_EQ(histogram.RingCount(), 2);
  EXPECT_EQ(histogram.Total(), 1);
  EXPECT_EQ(histogram.BinOf(uint64_t(1) << 40), -1);  // never wraps into the bars
  EXPECT_EQ(histogram.BinOf((uint64_t(1) << 32) * 30 + 30), -1);

  histogram.SetBinWidth(0);
  EXPECT_EQ(histogram.BinWidth(), 1);
  histogram.SetBinWidth(40);
  EXPECT_EQ(histogram.Count(0), 2);  // both intervals are under 40 ms
}

TEST(IntervalHistogram, TheBarsCountTheNewestNIntervalsAndARebuildUsesTheSame) {
  IntervalHistogram histogram;
  histogram.SetHistoryLength(500);
  // 100 intervals in bin 3, then 500 in bin 7.
  AddIntervals(histogram, 0, 600, [](int i) { return i < 100 ? 100 : 220; });
  EXPECT_EQ(histogram.Count(3), 0);
  EXPECT_EQ(histogram.Count(7), 500);
  histogram.SetBinWidth(2);  // 60 ticks per bin: 220 -> bin 3
  EXPECT_EQ(histogram.Count(3), 500);
  EXPECT_EQ(histogram.Total(), 500);
  histogram.SetHistoryLength(5000);
  EXPECT_EQ(histogram.HistoryLength(), 1000);
  EXPECT_EQ(histogram.Total(), 600);
  histogram.SetHistoryLength(-3);
  EXPECT_EQ(histogram.Total(), 1);
}

TEST(IntervalHistogram, TheRingWrapsAfterAThousandAndAClockResetRemovesNothingTwice) {
  IntervalHistogram histogram;
  histogram.SetHistoryLength(1000);
  uint64_t t = AddIntervals(histogram, 0, 1500, [](int i) { return i < 700 ? 45 : 75; });  // bins 1 and 2
  EXPECT_EQ(histogram.RingCount(), 1000);
  EXPECT_EQ(histogram.Count(1), 200);
  EXPECT_EQ(histogram.Count(2), 800);
  histogram.SetHistoryLength(10);
  EXPECT_EQ(histogram.Count(2), 10);

  // The instrument clock restarts: no interval, and the oldest counted stays counted.
  histogram.AddSpike(5);
  histogram.AddSpike(5);
  EXPECT_EQ(histogram.Count(2), 10);
  histogram.AddSpike(5 + 45);
  EXPECT_EQ(histogram.Count(1), 1);
  EXPECT_EQ(histogram.Count(2), 9);
  (void)t;

  histogram.Reset();
  EXPECT_EQ(histogram.Total(), 0);
  EXPECT_EQ(histogram.AddSpike(100), 0u);
  EXPECT_EQ(histogram.HistoryLength(), 10);  // settings survive a reset
}

TEST(PreviewColumns, TheHighestUnitPicksTheColourAndSaturationFollowsTheModeOneRange) {
  EXPECT_EQ(StripColourEntry(0x22), kColourUnclassified + 5);
  EXPECT_EQ(StripColourEntry(0x01), kColourUnclassified);
  EXPECT_EQ(StripColourEntry(0), kColourContinuous);
  EXPECT_EQ(StripColourEntry(0x80000000u), kColourContinuous);
  EXPECT_EQ(ClassMarkEntry(0), -1);
  EXPECT_EQ(ClassMarkEntry(0x80000000u), -1);
  EXPECT_EQ(ClassMarkEntry(0x40), kColourUnclassified);
  EXPECT_EQ(ClassMarkEntry(0x0C), kColourUnclassified + 3);

  // Within the mode-0 range of 5000, but at 99 % of the mode-1 range of 1000.
  const ColumnBar saturated = Mode0Bar(-10, 990, 5000, 1000, 100, 50);
  EXPECT_TRUE(saturated.saturated);
  EXPECT_EQ(saturated.top, 100 - 50 * 990 / 5000);
  EXPECT_FALSE(Mode0Bar(-10, 989, 5000, 1000, 100, 50).saturated);
  EXPECT_EQ(Mode0Bar(6000, 7000, 5000, 1000, 100, 50).height, 1);
  EXPECT_EQ(Mode0Bar(6000, 7000, 5000, 1000, 100, 50).top, 50);
  EXPECT_EQ(Mode0Bar(-7000, -6000, 5000, 1000, 100, 50).top, 150);
  const ColumnBar clipped = Mode0Bar(-9000, 9000, 5000, 1000, 100, 50);
  EXPECT_EQ(clipped.top, 50);
  EXPECT_EQ(clipped.height, 101);

  const ColumnBar upper = Mode1Bar(-2000, 2000, 1000, 100, 50);
  EXPECT_TRUE(upper.saturated);
  EXPECT_EQ(upper.top, 50);
  EXPECT_EQ(upper.height, 101);
  EXPECT_EQ(Mode1Bar(-5, 5, 0, 100, 50).height, 101);  // a range of 0 counts as 1, the bar stays in its strip
}

TEST(PreviewColumns, TheTraceHasHalfACycleOfPointsAndNeverMoreThanItsSamples) {
  EXPECT_EQ(TracePointCount(30000, 60), 250);
  EXPECT_EQ(TracePointCount(30000, 50), 300);
  EXPECT_EQ(TracePointCount(30000, 40), 300);
  EXPECT_EQ(TracePointCount(30000, 0), 0);
}

TEST(PreviewColumns, TheRingsKeepTheNewest1024Previews) {
  PreviewRings rings;
  for (int i = 0; i < 1500; ++i) rings.Add(PreviewRings::Entry{i % 50 == 0, 0, int16_t(i), 0, 0, 0});
  EXPECT_EQ(rings.count, 1024);
  EXPECT_EQ(rings.Back(0).high1, 1499);
  EXPECT_EQ(rings.Back(1023).high1, 1499 - 1023);
  EXPECT_TRUE(rings.Back(49).gridMark);  // 1450
}

}  // namespace
}  // namespace display
