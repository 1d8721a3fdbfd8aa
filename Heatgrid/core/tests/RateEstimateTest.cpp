/*
 * Checks how packet counts become smoothed rates per second. The rate tests count packets into
 * SpikeCounts, then Update takes them for a number of 0.1 s intervals and moves the RateEstimate
 * towards the new value. Count and SetEnabled number channels from 1, while Take, Enabled and
 * Rates index from 0.
 */
#include "Heatgrid/core/RateEstimate.h"

#include <gtest/gtest.h>

#include <cmath>

namespace heatgrid {
namespace {

void CountPackets(SpikeCounts& counts, uint32_t channel, uint32_t n) {
  for (uint32_t k = 0; k < n; ++k) counts.Count(channel);
}

TEST(RateEstimate, TenPacketsPerIntervalSettleAtOneHundredPerSecond) {
  SpikeCounts counts(4);
  counts.SetEnabled(2, true);
  RateEstimate rates(4);
  CountPackets(counts, 2, 10);
  rates.Update(counts, 1, 0.46);
  // One update moves the rate 1 - exp(-0.1/0.46) of the way.
  EXPECT_NEAR(rates.Rates()[1] / 100.0, 1 - std::exp(-0.1 / 0.46), 1e-12);
  EXPECT_NEAR(rates.Rates()[1] / 100.0, 0.195, 0.001);
  for (int k = 0; k < 200; ++k) {
    CountPackets(counts, 2, 10);
    rates.Update(counts, 1, 0.46);
  }
  // After 201 updates the remaining distance is 100 * exp(-20.1/0.46), far below the tolerance.
  EXPECT_NEAR(rates.Rates()[1], 100.0, 1e-6);
  EXPECT_EQ(rates.Rates()[0], 0.0);
}

TEST(RateEstimate, ADisabledChannelKeepsItsRateAndLosesItsCount) {
  SpikeCounts counts(2);
  counts.SetEnabled(1, true);
  RateEstimate rates(2);
  CountPackets(counts, 1, 10);
  rates.Update(counts, 1, 0.1);
  const double before = rates.Rates()[0];
  ASSERT_GT(before, 0);
  counts.SetEnabled(1, false);
  CountPackets(counts, 1, 50);
  rates.Update(counts, 1, 0.1);
  EXPECT_EQ(rates.Rates()[0], before);
  EXPECT_EQ(counts.Take(0), 0u);  // counts are cleared, enabled or not
  rates.Reset();
  EXPECT_EQ(rates.Rates()[0], 0.0);
}

TEST(RateEstimate, SeveralIntervalsTakenAtOnceGiveTheSameRate) {
  SpikeCounts one(1), three(1);
  one.SetEnabled(1, true);
  three.SetEnabled(1, true);
  RateEstimate stepwise(1), late(1);
  for (int k = 0; k < 3; ++k) {
    CountPackets(one, 1, 5);
    stepwise.Update(one, 1, 1.0);
  }
  // 15 packets over 3 intervals are the same 50 per second as 5 in each, and exp(-0.3) equals
  // three factors of exp(-0.1).
  CountPackets(three, 1, 15);
  late.Update(three, 3, 1.0);
  EXPECT_NEAR(late.Rates()[0], stepwise.Rates()[0], 1e-9);
  // Nothing passed, nothing changes; a nonsense time constant changes nothing.
  CountPackets(three, 1, 15);
  late.Update(three, 0, 1.0);
  late.Update(three, 1, 0.0);
  EXPECT_NEAR(late.Rates()[0], stepwise.Rates()[0], 1e-9);
}

TEST(SpikeCounts, ChannelsOutsideTheTableAreIgnored) {
  SpikeCounts counts(3);
  counts.Count(0);
  counts.Count(4);
  counts.SetEnabled(0, true);
  counts.SetEnabled(4, true);
  // Channel 3 is the last valid one, at index 2; it is counted although it was never enabled.
  counts.Count(3);
  EXPECT_EQ(counts.Take(2), 1u);
  EXPECT_EQ(counts.Take(3), 0u);
  EXPECT_FALSE(counts.Enabled(3));
  // True means a wake is due; it comes again only after TakeIntervals, which returns the intervals
  // gathered meanwhile.
  EXPECT_TRUE(counts.IntervalPassed());
  EXPECT_FALSE(counts.IntervalPassed());  // the first wake is still waiting
  EXPECT_EQ(counts.TakeIntervals(), 2u);
  EXPECT_TRUE(counts.IntervalPassed());
}

}  // namespace
}  // namespace heatgrid
