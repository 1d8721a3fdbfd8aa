/*
 * Tests which spikes a repaint draws and where their values land in the window. A fake cache is
 * filled with spikes, ReadCacheState turns it into a CacheState, and PlanRedraw takes that state
 * with a start count, a wanted number of spikes and a visibility predicate, and gives the depth to
 * go back to. Depths count backwards from 1, the newest spike, and SlotBack turns them into slots.
 * The filter cases keep what the host shows apart from what one window draws. The geometry cases
 * check the fixed-point scales and their limits.
 */
#include "Single/display/core/ScalingGeometry.h"
#include "Single/display/core/SpikeSelection.h"
#include "Single/display/core/tests/FakeSpikeCache.h"

#include <gtest/gtest.h>

#include <vector>

namespace display {
namespace {

using testing::FakeSpikeCache;

// The depths whose spike the host shows: every spike of unit 2 is hidden.
std::vector<uint32_t> ShownDepths(const FakeSpikeCache& fake, const HostFilter& host) {
  // Filled from the newest spike to the oldest, so entry n - 1 is the depth at which the nth shown
  // spike is met.
  std::vector<uint32_t> shown;
  const CacheState state = ReadCacheState(*fake.cache);
  for (uint32_t k = 1; k <= state.slotCount; ++k)
    if (host.Shows(SpikeUnit(fake.cache->spikes[SlotBack(state, k)]))) shown.push_back(k);
  return shown;
}

TEST(SpikeSelection, ARepaintGoesBackToTheRedrawCountOfVisibleSpikesSkippingHiddenOnes) {
  FakeSpikeCache fake;
  for (int i = 0; i < 1000; ++i) fake.Add(uint16_t(i % 3), 48);  // units 0, 1, 2 in turn
  HostFilter host;
  host.visibleUnits = 0b011;  // unit 2 hidden
  // The slots keep only the newest 400 of the 1000 spikes, while spikesWritten goes on counting
  // past them.
  const CacheState state = ReadCacheState(*fake.cache);
  ASSERT_EQ(state.slotCount, 400u);
  ASSERT_EQ(state.spikesWritten, 1000u);
  const auto shows = [&](uint32_t k) { return host.Shows(SpikeUnit(fake.cache->spikes[SlotBack(state, k)])); };

  const RedrawPlan plan = PlanRedraw(state, 0, 50, shows);
  EXPECT_EQ(plan.depth, ShownDepths(fake, host)[49]);
  // Going back, the units run 0, 2, 1, so each group of three depths shows two spikes: 50 spikes
  // need 25 groups, 25 x 3 = 75.
  EXPECT_EQ(plan.depth, 75u);  // two of every three spikes are shown
  // The newest spike is the last one written: unit 999 % 3 = 0.
  EXPECT_EQ(SpikeUnit(fake.cache->spikes[SlotBack(state, 1)]), 0u);

  EXPECT_EQ(PlanRedraw(state, 0, 0, shows).depth, 0u);
  // Only 267 of the 400 spikes held are visible, so the search for 500 runs out at the oldest
  // slot.
  EXPECT_EQ(PlanRedraw(state, 0, 500, shows).depth, 400u);  // never more than the slots
  // 1000 written less a start count of 990 leaves 10.
  EXPECT_EQ(PlanRedraw(state, 990, 50, shows).depth, 10u);  // only spikes since the start count
}

TEST(SpikeSelection, ACacheRestartedBelowTheStartCountCountsAllItsSpikesAsNew) {
  FakeSpikeCache fake;
  for (int i = 0; i < 30; ++i) fake.Add(1, 48);
  const auto all = [](uint32_t) { return true; };
  // A start count of 500 with only 30 spikes written means the count began again, so the plan
  // falls back to a start of 0.
  const RedrawPlan plan = PlanRedraw(ReadCacheState(*fake.cache), 500, 100, all);
  EXPECT_EQ(plan.startCount, 0u);
  EXPECT_EQ(plan.depth, 30u);
}

TEST(SpikeSelection, ACacheNotSetUpReadsAsEmpty) {
  FakeSpikeCache fake;
  fake.cache->slotCount = 0;
  EXPECT_TRUE(ReadCacheState(*fake.cache).Empty());
  fake.cache->slotCount = 400;
  // With 400 slots the last index is 399, so a next slot of 400 marks the state as unusable.
  fake.cache->nextSlot = 400;
  EXPECT_TRUE(ReadCacheState(*fake.cache).Empty());
  fake.cache->slotCount = 100000;  // more slots than a cache has
  fake.cache->nextSlot = 5;
  EXPECT_EQ(ReadCacheState(*fake.cache).slotCount, 400u);
  EXPECT_EQ(PlanRedraw(CacheState{}, 0, 10, [](uint32_t) { return true; }).depth, 0u);
}

TEST(SpikeSelection, SamplesAreReadWithinTheSlotAndThePacket) {
  FakeSpikeCache fake;
  fake.Add(1, 48);
  const qzPKT_SPIKE& spike = fake.cache->spikes[0];
  EXPECT_EQ(ReadableSamples(spike, 48), 48);
  EXPECT_EQ(ReadableSamples(spike, 200), 48);  // the packet holds 48
  fake.Add(1, 128);
  EXPECT_EQ(ReadableSamples(fake.cache->spikes[1], 300), 128);
  qzPKT_SPIKE broken = spike;
  // The length claimed by the packet is held to the 128 samples of a slot; one too short for any
  // samples gives 0.
  broken.header.dlen = 0xFFFF;
  EXPECT_EQ(ReadableSamples(broken, 1000), 128);
  broken.header.dlen = 2;
  EXPECT_EQ(ReadableSamples(broken, 48), 0);
}

TEST(SpikeSelection, NoiseIsShownOnlyWithTheNoiseFlagAndInAWindowOfAllUnits) {
  // Noise is unit 255: the host looks at its flag and bit 31, the window at bit 7 of its own mask.
  struct Case {
    uint32_t visible;
    bool showNoise;
    uint32_t windowMask;
    uint32_t unit;
    bool hostShows;
    bool windowDraws;
  };
  const Case cases[] = {
      {0xFFFFFFFF, true, 0xFFFF, 255, true, true},
      {0xFFFFFFFF, false, 0xFFFF, 255, false, true},
      {0x7FFFFFFF, true, 0xFFFF, 255, false, true},  // bit 31 off
      {0xFFFFFFFF, true, 0x7F, 255, true, false},    // window lacks bit 7
      {0xFFFFFFFF, true, 1u << 3, 255, true, false},
      {0xFFFFFFFF, true, 0xFFFF, 6, true, false},  // units 6 to 254 are never drawn
      {0xFFFFFFFF, true, 1u << 3, 3, true, true},
      {0xFFFFFFFF, true, 1u << 3, 2, true, false},
      {0b111101, true, 0xFFFF, 1, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit);
    EXPECT_EQ((HostFilter{c.visible, c.showNoise}.Shows(c.unit)), c.hostShows);
    EXPECT_EQ(WindowDraws(c.windowMask, c.unit), c.windowDraws);
  }
  EXPECT_TRUE(DrawsAsNoise(0xFFFF, 255));
  EXPECT_FALSE(DrawsAsNoise(0xFFFF, 5));
}

TEST(ScalingGeometry, ValuesBeyondTheRangeLieOnTheTopAndBottomRows) {
  ScalingGeometry g;
  g.SetSize(300, 104);  // middle 52, half height 50, bottom 102
  g.SetRanges(1000, 250);
  // 16.16 fixed point: 3276800 / 1000 truncates to 3276.
  EXPECT_EQ(g.yScale, (50 << 16) / 1000);
  EXPECT_EQ(g.RowOf(0), 52);
  EXPECT_EQ(g.RowOf(1000), 52 - 49);  // (1000 x 3276) >> 16 truncates to 49
  // One past the range skips the scaling and takes the top row, 2, where 1000 itself scales to row
  // 3.
  EXPECT_EQ(g.RowOf(1001), 2);
  EXPECT_EQ(g.RowOf(-1001), 102);
  // -500 x 3276 is -24.99 after the shift, which rounds down to -25, hence 25 rows below the
  // middle.
  EXPECT_EQ(g.RowOf(-500), 52 + 25);
  EXPECT_EQ(g.ValueAt(2), (50 * g.valueScale) >> 16);
  EXPECT_EQ(g.DataAt(2), 1000);
  // Far-off values stay representable for drawing.
  EXPECT_GT(g.RowUnclipped(INT32_MIN), 102);
  EXPECT_LT(g.RowUnclipped(INT32_MAX), 2);
}

TEST(ScalingGeometry, ADataRangeOfZeroAndATinyWindowDivideByNothing) {
  ScalingGeometry g;
  g.SetSize(3, 4);  // half height 0
  g.SetRanges(0, 0);
  EXPECT_EQ(g.dataRange, 1);
  EXPECT_FALSE(g.Drawable());
  EXPECT_EQ(g.DataAt(0), 0);
  SpikeXScale x;
  x.SetLength(0, g.plotWidth);
  x.Resize(0);
  EXPECT_FALSE(x.Drawable());
  EXPECT_EQ(x.ClampedSampleAt(100), 0);
}

TEST(ScalingGeometry, TheSpikeScaleUsesTheLengthFirstAndOneLessAfterAResize) {
  SpikeXScale x;
  x.SetLength(48, 295);
  EXPECT_EQ(x.xScale, (295 << 16) / 48);
  EXPECT_EQ(x.inverseXScale, (48 << 16) / 295);
  x.Resize(295);
  // With 47 as the divisor the last sample, 47, reaches the right end: 294 after truncation, plus
  // the margin of 3, is 297.
  EXPECT_EQ(x.xScale, (295 << 16) / 47);
  EXPECT_EQ(x.X(0), 3);
  EXPECT_EQ(x.X(47), ((47 * x.xScale) >> 16) + 3);
  EXPECT_EQ(x.ClampedSampleAt(-50), 0);
  EXPECT_EQ(x.ClampedSampleAt(5000), 47);
}

}  // namespace
}  // namespace display
