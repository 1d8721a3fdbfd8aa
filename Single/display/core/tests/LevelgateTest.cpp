// The noise collector: which readings count, when collecting ends, and no RMS from too
// few readings; the multiplier a typed text gives.

#include "Single/display/core/Levelgate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

namespace {

// Runs one collection on a new collector. Start has to come first, since a collector does not
// begin in the collecting state.
Levelgate Collected(const std::vector<uint32_t>& readings) {
  Levelgate noise;
  noise.Start();
  for (uint32_t r : readings) noise.AddSample(r);
  return noise;
}

TEST(Levelgate, CollectsAHundredReadingsAndStartsAfresh) {
  Levelgate noise;
  EXPECT_FALSE(noise.IsCollecting());
  noise.Start();
  for (int i = 0; i < 99; ++i) noise.AddSample(7);
  EXPECT_TRUE(noise.IsCollecting());
  // The hundredth reading ends the collection by itself, without a call to Stop.
  noise.AddSample(7);
  EXPECT_FALSE(noise.IsCollecting());
  EXPECT_EQ(noise.Count(), 100u);
  noise.Start();
  EXPECT_TRUE(noise.IsCollecting());
  EXPECT_EQ(noise.Count(), 0u);
  noise.AddSample(1);
  // Stopping early keeps the readings taken so far; only Start clears them.
  noise.Stop();
  EXPECT_FALSE(noise.IsCollecting());
  EXPECT_EQ(noise.Count(), 1u);
}

TEST(Levelgate, TheSixthToTheTwentyFifthSmallestOfAHundredCount) {
  std::vector<uint32_t> readings(100);
  std::iota(readings.begin(), readings.end(), 1u);  // 1..100
  // The shuffle shows that the result depends on the sorted order, not on the order of arrival.
  std::shuffle(readings.begin(), readings.end(), std::mt19937(5));
  // 6..25: mean 15.5.
  EXPECT_DOUBLE_EQ(*Collected(readings).ComputeRms(), std::sqrt(15.5));
  // Spikes among the readings change nothing while they stay in the upper part.
  readings[3] = 4000000000u;
  // The mean holds only if the reading replaced was above 25; losing a smaller one would shift the
  // twenty that count.
  EXPECT_DOUBLE_EQ(*Collected(readings).ComputeRms(), std::sqrt(15.5));
  // The readings are already squares, so the RMS is the root of their plain mean: 100 throughout
  // gives 10.
  EXPECT_DOUBLE_EQ(*Collected(std::vector<uint32_t>(100, 100)).ComputeRms(), 10.0);
  EXPECT_EQ(*Collected(std::vector<uint32_t>(100, 0)).ComputeRms(), 0.0);
}

TEST(Levelgate, FewReadingsCountFromTheFirstAndTooFewGiveNoRms) {
  struct Row {
    std::vector<uint32_t> readings;
    std::optional<double> rms;
  };
  // Here k is a fifth of the number of readings, rounded down, and the k smallest after the first
  // five are averaged. Five readings leave none after those five, so counting starts at the
  // smallest, 1. Fifteen give k = 3 and skip 1 to 5, which leaves three times 36 and an RMS of 6.
  const Row rows[] = {
      {{}, std::nullopt},
      {{9, 9, 9, 9}, std::nullopt},          // k = 0
      {{16, 4, 1, 9, 25}, 1.0},                           // k = 1; k + 5 > 5: from the first
      {{10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, std::sqrt(6.5)},  // k = 2: the sixth and seventh
      {{99, 99, 99, 99, 99, 99, 99, 36, 36, 36, 1, 2, 3, 4, 5}, 6.0},  // k = 3
  };
  for (const Row& row : rows) {
    const std::optional<double> rms = Collected(row.readings).ComputeRms();
    // Asserted, because the comparison below dereferences both values.
    ASSERT_EQ(rms.has_value(), row.rms.has_value()) << row.readings.size();
    if (rms) {
      EXPECT_DOUBLE_EQ(*rms, *row.rms) << row.readings.size();
    }
  }
}

TEST(Levelgate, SumsLargeReadingsWithoutOverflow) {
  // Twenty such readings add up to 8e10, well beyond 32 bits.
  EXPECT_DOUBLE_EQ(*Collected(std::vector<uint32_t>(100, 4000000000u)).ComputeRms(), std::sqrt(4e9));
}

TEST(Levelgate, OnlyNumbersAreMultipliers) {
  struct Row {
    const char* text;
    std::optional<float> value;
  };
  // Spaces around the number and a single sign are accepted, but the whole text must be a decimal
  // number. Hexadecimal, nan and inf are refused although the C library's parsers take them, and
  // 1e39 is refused because it exceeds the float range of about 3.4e38.
  const Row rows[] = {
      {"-6.250", -6.25f}, {"-6.25", -6.25f}, {" 4 ", 4.0f}, {"+3", 3.0f}, {"-6.", -6.0f}, {".5", 0.5f}, {"1e2", 100.0f},
      {"0", 0.0f},        {"", {}},          {"  ", {}},    {"-", {}},    {".", {}},      {"-6x", {}},  {"6,5", {}},
      {"nan", {}},        {"inf", {}},       {"0x10", {}},  {"+-1", {}},  {"++1", {}},    {"1e39", {}}, {"abc", {}},
  };
  for (const Row& row : rows) EXPECT_EQ(ParseRmsMultiplier(row.text), row.value) << '"' << row.text << '"';
}

}  // namespace
