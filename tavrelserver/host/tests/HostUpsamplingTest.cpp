// Upsampling filters: the vector form against the lane-by-lane form and against the same
// filter computed in double precision, the settling of zero-stuffed input, locking,
// saturation and a set's fresh start.

#include "tavrelserver/host/tests/HostTestSupport.h"

#include "tavrelserver/host/upsampling.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

using hosttest::Host;

constexpr int kLanes = UPSAMPLING_LANES;

// The word the playback stores for a wanted sample value.
int16_t Coded(int value) { return int16_t(uint16_t(32768 - value)); }

// The same filter in double precision.
struct DoubleLane {
  double c[9];
  double period;
  double w1 = 0, w2 = 0, w1b = 0, w2b = 0;
  explicit DoubleLane(const float* set, double p) : period(p) { std::copy(set, set + 9, c); }
  int Step(double s) {
    const double w0 = s - c[0] * w1 - c[1] * w2;
    const double y1 = w0 + c[2] * w1 + c[3] * w2;
    w2 = w1;
    w1 = w0;
    const double w0b = y1 - c[4] * w1b - c[5] * w2b;
    const double y2 = w0b + c[6] * w1b + c[7] * w2b;
    w2b = w1b;
    w1b = w0b;
    return int(std::lrint(std::clamp(y2 * c[8] * period, -32768.0, 32767.0)));
  }
};

// Zero-stuffed constant input: `value` at one sample in `period`, zeros between.
std::vector<int> Stuffed(int value, int period, int samples) {
  std::vector<int> out(size_t(samples), 0);
  for (int k = 0; k < samples; k += period) out[size_t(k)] = value;
  return out;
}

// Every lane gets `input` through Upsample: lane 0's outputs.
std::vector<int> RunLane0(const std::vector<int>& input) {
  std::vector<int> out;
  int16_t words[kLanes];
  for (int value : input) {
    std::fill(words, words + kLanes, Coded(value));
    Upsample(words);
    out.push_back(words[0]);
  }
  return out;
}

class Upsampling : public Host {
 protected:
  void SetUp() override {
    Host::SetUp();
    InitializeUpsampling();
  }
  // Every lane on the built-in set with period `period`.
  void DefaultSet(uint32_t period) {
    InitializeUpsampling();
    for (int lane = 0; lane < kLanes; ++lane) {
      SetUpsamplingFilter(lane, UPSAMPLING_DEFAULT_FILTER);
      SetUpsamplingPeriod(uint32_t(lane), period);
    }
  }
  // Lanes on a spread of filters and periods, as a played set would have them.
  void MixedSet() {
    InitializeUpsampling();
    const uint32_t periods[] = {1, 2, 3, 15, 30, 60, 0, 7};
    for (int lane = 0; lane < kLanes; ++lane) {
      SetUpsamplingFilter(lane, uint32_t(lane % (NSP_FILTERS + 1)));
      SetUpsamplingPeriod(uint32_t(lane), periods[lane % 8]);
    }
  }
};

TEST_F(Upsampling, TheVectorFormGivesTheSameBitsAsTheLaneByLaneForm) {
  std::mt19937 random(37);
  std::uniform_int_distribution<int> word(-32768, 32767);
  std::vector<std::vector<int16_t>> input(3000, std::vector<int16_t>(kLanes));
  for (auto& sample : input)
    for (int16_t& w : sample) w = random() % 4 == 0 ? int16_t(word(random)) : Coded(0);  // mostly stuffed zeros
  auto run = [&](void (*upsample)(int16_t*)) {
    MixedSet();
    std::vector<std::vector<int16_t>> out = input;
    for (auto& sample : out) upsample(sample.data());
    return out;
  };
  const auto vector = run(Upsample);
  const auto reference = run(UpsampleReference);
  for (size_t k = 0; k < input.size(); ++k) ASSERT_EQ(vector[k], reference[k]) << "sample " << k;
  // Not a trivial agreement: the outputs move.
  int distinct = 0;
  for (size_t k = 1; k < input.size(); ++k) distinct += vector[k][4] != vector[k - 1][4];
  EXPECT_GT(distinct, 1000);
}

TEST_F(Upsampling, TheFilterAgreesWithTheSameFilterInDoublePrecision) {
  struct Case {
    int value;
    int period;
  };
  for (const Case c : {Case{1000, 30}, Case{-2500, 15}, Case{8000, 3}, Case{123, 1}, Case{-31000, 60}}) {
    DefaultSet(uint32_t(c.period));
    std::vector<int> input = Stuffed(c.value, c.period, 6000);
    for (size_t k = 3000; k < input.size(); ++k) input[k] = (k / 500) % 2 ? input[k] : 0;  // steps on and off
    DoubleLane reference(g_afUpsamplingDefault, c.period);
    const std::vector<int> out = RunLane0(input);
    for (size_t k = 0; k < input.size(); ++k)
      ASSERT_NEAR(out[k], reference.Step(input[k]), 1) << c.value << "/" << c.period << " sample " << k;
  }
}

TEST_F(Upsampling, AZeroStuffedConstantSettlesAtItsValue) {
  // At one point in 30 the 1 kHz image is not quite gone: the mean is exact, the ripple small.
  DefaultSet(30);
  std::vector<int> out = RunLane0(Stuffed(1000, 30, 9000));
  double sum = 0;
  for (size_t k = out.size() - 30; k < out.size(); ++k) {
    sum += out[k];
    EXPECT_NEAR(out[k], 1000, 8) << k;
  }
  EXPECT_NEAR(sum / 30, 1000, 1);
  // At one point in 15 or fewer every sample is within one unit.
  for (const int period : {15, 3, 1}) {
    DefaultSet(uint32_t(period));
    out = RunLane0(Stuffed(1000, period, 9000));
    for (size_t k = out.size() - 60; k < out.size(); ++k) ASSERT_NEAR(out[k], 1000, 1) << period << " at " << k;
  }
}

TEST_F(Upsampling, OutputsSaturateAndAPeriodOfZeroGivesZero) {
  DefaultSet(30);
  SetUpsamplingPeriod(1, 0);
  int16_t words[kLanes];
  for (int k = 0; k < 3000; ++k) {
    std::fill(words, words + kLanes, Coded(30000));
    words[2] = words[3] = Coded(-30000);
    Upsample(words);
  }
  EXPECT_EQ(words[0], 32767);
  EXPECT_EQ(words[1], 0);
  EXPECT_EQ(words[2], -32768);
  EXPECT_EQ(words[3], -32768);
}

TEST_F(Upsampling, ALockedLaneKeepsItsFilterAndANewSetStartsFromRest) {
  // Lane 0 locks on the built-in set; a second choice changes nothing. Lane 1 takes filter 1
  // of the table, lane 2 keeps what a set opens with (filter 5).
  SetUpsamplingFilter(0, UPSAMPLING_DEFAULT_FILTER);
  SetUpsamplingFilter(0, 1);
  SetUpsamplingFilter(1, 1);
  EXPECT_TRUE(UpsamplingLocked(0));
  EXPECT_TRUE(UpsamplingLocked(1));
  EXPECT_FALSE(UpsamplingLocked(2));
  for (int lane = 0; lane < 3; ++lane) SetUpsamplingPeriod(uint32_t(lane), 1);
  DoubleLane expected[] = {DoubleLane(g_afUpsamplingDefault, 1), DoubleLane(nspmem->filterCoefs[0], 1),
                           DoubleLane(nspmem->filterCoefs[4], 1)};
  const std::vector<int> input = Stuffed(5000, 7, 700);
  int16_t words[kLanes];
  for (int value : input) {
    std::fill(words, words + kLanes, Coded(value));
    Upsample(words);
    for (int lane = 0; lane < 3; ++lane) ASSERT_NEAR(words[lane], expected[lane].Step(value), 1) << lane;
  }
  // Out-of-range lanes and filter numbers are ignored.
  SetUpsamplingFilter(kLanes, 1);
  SetUpsamplingFilter(-1, 1);
  SetUpsamplingFilter(3, NSP_FILTERS + 1);
  SetUpsamplingPeriod(kLanes, 30);
  LockUpsamplingFilter(kLanes);
  EXPECT_FALSE(UpsamplingLocked(3));
  EXPECT_FALSE(UpsamplingLocked(kLanes));

  // A new set: nothing locked, and no ringing of the old set's filter memory.
  InitializeUpsampling();
  EXPECT_FALSE(UpsamplingLocked(0));
  SetUpsamplingPeriod(0, 1);
  std::fill(words, words + kLanes, Coded(0));
  Upsample(words);
  EXPECT_EQ(words[0], 0);
  LockUpsamplingFilters();
  for (int lane : {0, 100, 271}) EXPECT_TRUE(UpsamplingLocked(uint32_t(lane)));
}

}  // namespace
