// Projection histograms: the Gaussian template, the binning, the correlation and the
// peak counter.

#include "tavrelserver/core/nspSortHist.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Checks the projection histogram functions against small inputs whose results can be worked out
// by hand. ConstructGaussianHist fills the global template before each test, and
// ComputeGaussianHistCorr compares histograms with it. ConstructProjectHist projects one or two
// point sets on a direction, picks a range and returns the bin counts, which the correlation and
// the peak counter then read. The tests do not free the returned histogram and finish reading it
// before they ask for another.
class Histograms : public ::testing::Test {
 protected:
  void SetUp() override { ConstructGaussianHist(); }
};

TEST_F(Histograms, TheTemplateIsASymmetricUnitGaussianPeakingInTheMiddle) {
  float sumSquares = 0;
  for (int i = 0; i < SORT_GAUSS_BINS; ++i) {
    sumSquares += normalized_gauss_hist[i] * normalized_gauss_hist[i];
    EXPECT_NEAR(normalized_gauss_hist[i], normalized_gauss_hist[40 - i], 1e-6f) << i;
    if (i != 20) {
      EXPECT_LT(normalized_gauss_hist[i], normalized_gauss_hist[20]) << i;
    }
  }
  // With the template at unit length, a correlation has to divide by the length of the measured
  // histogram only.
  EXPECT_NEAR(sumSquares, 1.0f, 1e-5f);
  // Neighbouring bins 12/41 standard deviations apart.
  EXPECT_NEAR(normalized_gauss_hist[19] / normalized_gauss_hist[20], std::exp(-0.5 * 0.2927 * 0.2927), 0.01);
}

TEST_F(Histograms, CorrelationIsTheCosineWithTheTemplate) {
  std::vector<uint32_t> multiple(SORT_GAUSS_BINS);
  // Counts are integers, so the template is scaled up before rounding. The cosine does not depend
  // on the scale, and the rounding error stays below the tolerance.
  for (int i = 0; i < SORT_GAUSS_BINS; ++i) multiple[i] = uint32_t(std::lround(normalized_gauss_hist[i] * 100000));
  EXPECT_NEAR(ComputeGaussianHistCorr(multiple.data()), 1.0f, 1e-5f);

  std::vector<uint32_t> empty(SORT_GAUSS_BINS, 0);
  // An empty histogram has length 0; the result is 0 and not the NaN that a division would give.
  EXPECT_EQ(ComputeGaussianHistCorr(empty.data()), 0.0f);
  EXPECT_EQ(ComputeGaussianHistCorr(nullptr), 0.0f);

  std::vector<uint32_t> twoSpikes(SORT_GAUSS_BINS, 0);
  // Both spikes lie 15 bins from the middle, about 4.4 standard deviations, where the template is
  // almost 0.
  twoSpikes[5] = twoSpikes[35] = 50;
  EXPECT_LT(ComputeGaussianHistCorr(twoSpikes.data()), 0.1f);
}

TEST_F(Histograms, PeakCounting) {
  struct Case {
    std::vector<uint32_t> counts;
    int32_t total;
    float minShare;
    int peaks;
    float valley;  // -1000: none written
  };
  const Case cases[] = {
      {{0, 0, 5, 0, 0, 7}, 12, 0.1f, 2, 3},
      {{1, 2, 3, 5, 8, 13, 21}, 53, 0.016f, 1, -1000},  // rising to the last bin
      {{0, 9, 20, 9, 0, 1, 0}, 39, 0.1f, 1, -1000},     // a rise smaller than the minimum height
      {{0, 9, 20, 9, 0, 0, 9, 20, 9, 0, 12, 30, 12}, 130, 0.016f, 3, 9},  // the highest pair wins
      {{2, 10, 2, 2, 2, 10, 2}, 30, 0.016f, 2, 3},      // the middle of a flat bottom
  };
  for (const Case& c : cases) {
    float valley = -1000;
    EXPECT_EQ(DetermineHistPeakCount(int(c.counts.size()), c.total, c.counts.data(), 0.5f, 0.5f, c.minShare, &valley),
              c.peaks)
        << ::testing::PrintToString(c.counts);
    EXPECT_EQ(valley, c.valley) << ::testing::PrintToString(c.counts);
  }
  EXPECT_EQ(DetermineHistPeakCount(0, 0, nullptr, 0.5f, 0.5f, 0.1f, nullptr), 1);
}

TEST_F(Histograms, TheOnePassSelectionIsNotASort) {
  std::vector<float> values = {5, 1, 0, 2, 3, 4, 6, 7, 8, 9};
  SortSelectExtremes(values.data(), int(values.size()));
  // Index 2 holds 1 and index 7 holds 8, where a full sort would put 2 and 7. The range in the
  // next test depends on exactly these two values.
  EXPECT_EQ(values, (std::vector<float>{0, 2, 1, 5, 3, 4, 6, 8, 9, 7}));
}

TEST_F(Histograms, TheExtremesRangeDropsWhatLiesOutsideTheThirdValueFromEachEnd) {
  // Projections 5, 1, 0, 2, 3, 4, 6, 7, 8, 9 on (1, 0): the range runs from 1 to 8.
  std::vector<SortPoint> points;
  for (float v : {5, 1, 0, 2, 3, 4, 6, 7, 8, 9}) points.push_back({v, 100});
  const float direction[2] = {1, 0};
  float scale = 0;
  float offset = 0;
  // A spread of 0 selects the range between the extremes. A value v goes to bin v * scale +
  // offset, so 1 falls in bin 0 and 7 in bin 6.
  const uint32_t* h = ConstructProjectHist(7, 0, direction, points.data(), 10, nullptr, 0, &scale, &offset);
  ASSERT_NE(h, nullptr);
  EXPECT_FLOAT_EQ(scale, 1.0f);  // 7 bins over 1..8
  EXPECT_FLOAT_EQ(offset, -1.0f);
  // 0 lies a whole bin below: dropped; 9 and 8 lie on or above the upper edge: dropped.
  EXPECT_EQ(std::vector<uint32_t>(h, h + 7), (std::vector<uint32_t>{1, 1, 1, 1, 1, 1, 1}));
}

TEST_F(Histograms, TenPointsAreBinnedNineAreNot) {
  std::vector<SortPoint> points;
  for (int i = 0; i < 10; ++i) points.push_back({float(i), 0});
  const float direction[2] = {1, 0};
  EXPECT_NE(ConstructProjectHist(20, 0, direction, points.data(), 10, nullptr, 0, nullptr, nullptr), nullptr);
  // The minimum of ten applies to both sets together: 4 + 6 is enough.
  EXPECT_NE(ConstructProjectHist(20, 0, direction, points.data(), 4, points.data() + 4, 6, nullptr, nullptr), nullptr);
  EXPECT_EQ(ConstructProjectHist(20, 0, direction, points.data(), 9, nullptr, 0, nullptr, nullptr), nullptr);
  // A null set adds nothing whatever its count says, which leaves 9 points.
  EXPECT_EQ(ConstructProjectHist(20, 0, direction, nullptr, 10, points.data(), 9, nullptr, nullptr), nullptr);
}

TEST_F(Histograms, TheSpreadRangeSpansStandardDeviationsAroundTheMean) {
  std::vector<SortPoint> points;
  for (int i = 0; i < 100; ++i) points.push_back({i % 2 ? 110.0f : 90.0f, 0});  // mean 100, s ≈ 10
  const float direction[2] = {1, 0};
  float scale = 0;
  float offset = 0;
  const uint32_t* h = ConstructProjectHist(41, 12, direction, points.data(), 100, nullptr, 0, &scale, &offset);
  ASSERT_NE(h, nullptr);
  // Each of the 100 points is 10 away from the mean, and the sum of squares is divided by n - 1 =
  // 99, so s is about 10.05.
  const float s = std::sqrt(100.0f * 100 / 99);
  EXPECT_NEAR(scale, 41 / (12 * s), 1e-5);
  EXPECT_NEAR(100 * scale + offset, 20.5f, 1e-3);  // the mean in the middle of bin 20
  uint32_t total = 0;
  for (int i = 0; i < 41; ++i) total += h[i];
  // The range covers 6 standard deviations on each side and the points lie one away, in bins 17
  // and 23, so none is dropped.
  EXPECT_EQ(total, 100u);
}

TEST_F(Histograms, EqualOrNonFiniteProjectionsCountNowhere) {
  const float direction[2] = {1, 0};
  // Equal values give a range of width 0 with either way of choosing it, hence a scale that is not
  // finite and no bin for any point.
  for (float spread : {0.0f, 12.0f}) {
    std::vector<SortPoint> same(50, SortPoint{3, 4});
    float scale = 0;
    const uint32_t* h = ConstructProjectHist(41, spread, direction, same.data(), 50, nullptr, 0, &scale, nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(std::isfinite(scale));
    EXPECT_EQ(ComputeGaussianHistCorr(h), 0.0f);
    EXPECT_EQ(DetermineHistPeakCount(41, 50, h, 0.5f, 0.5f, 0.016f, nullptr), 1);
  }
  std::vector<SortPoint> wild(20, SortPoint{1, 1});
  wild[3] = {std::numeric_limits<float>::quiet_NaN(), 0};
  wild[7] = {std::numeric_limits<float>::infinity(), 0};
  const uint32_t* h = ConstructProjectHist(20, 12, direction, wild.data(), 20, nullptr, 0, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  // The two bad values spoil the mean and the deviation for the whole set, so the 18 finite points
  // are not counted either.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(h[i], 0u);
}

}  // namespace
