// Unit records, classification and learning of one lane.

#include "tavrelserver/core/tests/SortTestSupport.h"

#include <limits>

namespace {

using sorttest::Cluster;
using sorttest::Draw;
using sorttest::kLane;
using sorttest::ModelOf;
using sorttest::Sorter;

// Drives the sorter of a lane in two ways: points go in through Feed, and whole models go in as
// requests where a test needs exact means and variances. Results are read back from the live unit
// list, the answered unit numbers and the model reports. Reading reports empties the queue, so a
// bare Sent() before the step under test keeps reports of the setup out of its counts. This
// cluster lies far outside the noise boundary, so its points count towards a batch.
const Cluster kBlob{-800, 400, 120, 90};

TEST_F(Sorter, AfterAResetEveryLaneHasTheNoiseRecordAndUnitOneAndIsNotEstablished) {
  for (int lane : {0, kLane, NSP_LANES - 1}) {
    // The list starts with the noise record, 255, which numUnits leaves out: two records, one
    // unit.
    EXPECT_EQ(Numbers(lane), (std::vector<uint32_t>{255, 1})) << lane;
    EXPECT_EQ(ClusterModel[lane].numUnits, 1);
    EXPECT_EQ(ClusterModel[lane].established & 0xFF, 0);
    EXPECT_EQ(Unit(1, lane)->updateCount, 300);
  }
}

// Unit 1 collects points while the lane still answers 0. Its update count is 300, so 299 points
// leave the batch open, the next one completes it, and the 301st is held back to show that
// classification has begun.
TEST_F(Sorter, AResetLaneAnswersZeroUntilTheFirstBatchThenReportsItsFirstModelTwice) {
  std::mt19937 random(1);
  const auto points = Draw(random, {kBlob}, 301);
  std::vector<SortPoint> batch(points.begin(), points.begin() + 299);
  for (int32_t unit : Feed(batch)) ASSERT_EQ(unit, 0);
  EXPECT_EQ(Unit(1)->current.count, 299);
  EXPECT_FALSE(ClusterModel[kLane].established & 0xFF);

  Feed({points[299]});  // the 300th point completes the batch
  const auto reports = ModelReports();
  ASSERT_EQ(reports.size(), 2u);
  for (const qzPKT_SS_MODEL& m : reports) {
    EXPECT_EQ(m.unit, 1u);
    EXPECT_EQ(m.valid, 1u);
    EXPECT_EQ(m.points, 300u);
    EXPECT_NEAR(m.mean[0], kBlob.x, 20);
    EXPECT_NEAR(m.mean[1], kBlob.y, 20);
    // The variance of x is 120 squared, 14400, and may be off by 3600, about three standard errors
    // for 300 points.
    EXPECT_NEAR(m.sigma[0], kBlob.sx * kBlob.sx, 0.25 * kBlob.sx * kBlob.sx);
    EXPECT_NEAR(m.logDeterminant, std::log(m.determinant), 1e-3);
  }
  EXPECT_TRUE(ClusterModel[kLane].established & 0xFF);
  EXPECT_EQ(Feed({points[300]}), std::vector<int32_t>{1});
}

TEST_F(Sorter, ADegenerateFirstBatchIsDroppedButTheLaneIsEstablishedAndTriesAgain) {
  std::vector<SortPoint> line;
  // With y = 2x the variances are V and 4V and the covariance 2V, so the determinant is V * 4V -
  // (2V) * (2V) = 0. Counting starts at 1 because (0, 0) would fall inside the noise boundary and
  // leave the batch one point short.
  for (int i = 1; i <= 300; ++i) line.push_back({float(i), float(2 * i)});  // det 0
  Feed(line);
  EXPECT_TRUE(ClusterModel[kLane].established & 0xFF);
  EXPECT_EQ(Unit(1)->model.valid, 0u);
  // Buffers are numbered 0 and 1, so -1 says that neither holds a finished batch.
  EXPECT_EQ(Unit(1)->completed, -1);
  EXPECT_EQ(Unit(1)->current.count, 0);

  std::mt19937 random(2);
  const auto units = Feed(Draw(random, {kBlob}, 300));
  for (int32_t unit : units) ASSERT_EQ(unit, 1);  // the empty model wins every point
  EXPECT_EQ(Unit(1)->model.valid, 1u);
  EXPECT_NEAR(Unit(1)->model.mean[0], kBlob.x, 20);
}

TEST_F(Sorter, WithoutUnitStatisticsAdaptationAnEstablishedLaneClassifiesButLearnsNothing) {
  std::mt19937 random(3);
  Feed(Draw(random, {kBlob}, 300));
  Feed(Draw(random, {kBlob}, 10));
  // A copy, since Unit() points at the live record. The ten extra points leave a batch partly
  // filled, and the 400 that follow would be enough to finish it if the unit still learned.
  const SortUnit before = *Unit(1);
  FreezeSortUnitStats();
  Sent();
  for (int32_t unit : Feed(Draw(random, {kBlob}, 400))) ASSERT_EQ(unit, 1);
  EXPECT_EQ(Unit(1)->current.count, before.current.count);
  EXPECT_EQ(memcmp(&Unit(1)->model, &before.model, sizeof before.model), 0);
  EXPECT_TRUE(ModelReports().empty());
  // Not established: not even unit 1 learns.
  ResetClusterModel();
  FreezeSortUnitStats();
  Sent();
  // The same number of points establishes a lane that is learning, as in the tests above.
  for (int32_t unit : Feed(Draw(random, {kBlob}, 300))) ASSERT_EQ(unit, 0);
  EXPECT_EQ(Unit(1)->current.count, 0);
}

TEST_F(Sorter, TheSmallestDiscriminantWinsAndTiesGoToTheLowerNumber) {
  for (uint32_t unit : {1u, 2u, 3u}) {
    const float x = unit == 3 ? 1000.0f : 0.0f;  // units 1 and 2 are the same Gaussian
    Request(ModelOf(kLane, unit, x, 0, 1e4f, 1e4f), qzTYPE_SS_MODEL_SET);
  }
  FreezeSortUnitStats();  // classified only: the means stay where they are
  Sent();
  // The covariances are equal, so the nearest mean wins: (10, 10) and (-50, 0) are as close to
  // unit 1 as to unit 2 and go to 1, while (990, 5) is next to unit 3.
  EXPECT_EQ(Feed({{10, 10}, {990, 5}, {-50, 0}}), (std::vector<int32_t>{1, 3, 1}));
}

TEST_F(Sorter, TheWinnerFollowsThePointMoreSlowlyTowardsTheRunnerUp) {
  Request(ModelOf(kLane, 1, 0, 0, 1e4f, 1e4f), qzTYPE_SS_MODEL_SET);
  Request(ModelOf(kLane, 2, 1000, 0, 1e4f, 1e4f), qzTYPE_SS_MODEL_SET);
  Sent();
  // Unit 2 wins with unit 1 as runner-up; a point beyond it moves it by 100 Σ⁻¹ d.
  Feed({{1100, 0}});
  // d is 1100 - 1000 = 100 and the inverse variance 1/1e4, so the step is 100 * 100 / 1e4 = 1.
  EXPECT_FLOAT_EQ(Unit(2)->model.mean[0], 1001);
  // A point between the two moves it towards unit 1 by only 25 Σ⁻¹ d.
  Feed({{901, 0}});
  // 901 is chosen against the moved mean: d is 901 - 1001 = -100, a step of -0.25.
  EXPECT_FLOAT_EQ(Unit(2)->model.mean[0], 1001 - 25 * 100 / 1e4f);
  // With the peak-count method the means stay where they are.
  nspmem->chan[kLane].spkopts = SORT_METHOD_PEAKS;
  // At the faster rate this point would have moved the mean by almost 2.
  Feed({{1200, 0}});
  EXPECT_FLOAT_EQ(Unit(2)->model.mean[0], 1000.75f);
}

TEST_F(Sorter, ThePolarityVoteAccumulatesAndTheVerdictComesBack) {
  std::mt19937 random(4);
  Feed(Draw(random, {kBlob}, 300));
  SortUnit* unit = Unit(1);
  const float start = unit->vote;
  float vote = -1;
  AnalyzeClustersAndSort(kBlob.x, kBlob.y, &vote, kLane);
  // A vote is added at a tenth of its weight.
  EXPECT_FLOAT_EQ(unit->vote, start - 0.1f);
  // Just above zero, so that one vote flips the sign: 0.05 - 0.1 gives -0.05, verdict -1 and
  // polarity 0, and the next vote of +1 brings it back to 0.05, verdict 1 and polarity 1.
  unit->vote = 0.05f;
  vote = -1;
  AnalyzeClustersAndSort(kBlob.x, kBlob.y, &vote, kLane);
  EXPECT_EQ(vote, -1.0f);
  EXPECT_EQ(unit->polarity, 0);
  vote = 1;
  AnalyzeClustersAndSort(kBlob.x, kBlob.y, &vote, kLane);
  EXPECT_EQ(vote, 1.0f);
  EXPECT_EQ(unit->polarity, 1);
}

TEST_F(Sorter, NoisePointsAndPointsThatAreNotFiniteChangeNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(Feed({{0.05f, 0.05f}, {nan, 100}, {100, inf}, {-inf, nan}}), (std::vector<int32_t>{0, 0, 0, 0}));
  EXPECT_EQ(Unit(1)->current.count, 0);
  EXPECT_TRUE(CheckNoiseBoundary(kLane, 0.1f, 0.0f));  // 50 x 0.01 < 1
  // 50 x 0.0225 is 1.125, no longer below 1.
  EXPECT_FALSE(CheckNoiseBoundary(kLane, 0.15f, 0.0f));
  // The ellipsoid is read in whole numbers: axes of 50, centre (0, 0, 0).
  EXPECT_TRUE(CheckNoiseBoundary3D(kLane, 30, 30, 0));
  // (40/50)² twice is 1.28, outside; 30 and 30 above give 0.72.
  EXPECT_FALSE(CheckNoiseBoundary3D(kLane, 40, 40, 0));
  EXPECT_FALSE(CheckNoiseBoundary3D(-1, 0, 0, 0));
  EXPECT_EQ(AnalyzeClustersAndSort(1, 1, nullptr, NSP_LANES), 0);
}

TEST_F(Sorter, RemovingAUnitRenumbersTheUnitsBehindAndDropsTheHighestNumber) {
  ASSERT_EQ(SetNumberSortUnits(kLane, 3), 3);
  Sent();
  // Null means the record was taken off the list. A pointer the lane does not hold, or a lane out
  // of range, gives the same pointer back, as checked at the end.
  EXPECT_EQ(RemoveUnitLinkByPointer(kLane, Unit(2)), nullptr);
  const auto reports = ModelReports();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].unit, 2u);  // unit 3 is now unit 2
  EXPECT_EQ(reports[1].unit, 3u);  // and number 3 is gone
  EXPECT_EQ(reports[1].valid, 0u);
  EXPECT_EQ(Numbers(), (std::vector<uint32_t>{255, 1, 2}));
  EXPECT_EQ(Units(), 2);

  SortUnit stranger{};
  EXPECT_EQ(RemoveUnitLinkByPointer(kLane, &stranger), &stranger);
  EXPECT_EQ(RemoveUnitLinkByPointer(NSP_LANES, &stranger), &stranger);
}

TEST_F(Sorter, SettingTheNumberOfUnitsClonesOrRemovesWithinZeroToFive) {
  Request(ModelOf(kLane, 1, 300, -200, 1e4f, 2e4f), qzTYPE_SS_MODEL_SET);
  // The return value is the number of units reached after clamping, not the number asked for; -1
  // is kept for a lane out of range.
  EXPECT_EQ(SetNumberSortUnits(kLane, 9), 5);
  EXPECT_EQ(Numbers(), (std::vector<uint32_t>{255, 1, 2, 3, 4, 5}));
  // Starts at 2 because unit 1 is the one the clones take their mean from.
  for (uint32_t n = 2; n <= 5; ++n) EXPECT_EQ(Unit(n)->model.mean[1], -200.0f) << n;
  EXPECT_EQ(SetNumberSortUnits(kLane, 2), 2);
  EXPECT_EQ(Numbers(), (std::vector<uint32_t>{255, 1, 2}));
  EXPECT_EQ(SetNumberSortUnits(kLane, -3), 0);
  EXPECT_EQ(Numbers(), (std::vector<uint32_t>{255}));
  EXPECT_EQ(SetNumberSortUnits(NSP_LANES, 1), -1);
}

TEST_F(Sorter, UnitRecordsAreMadeOnlyWithAnUpdateCountWithinItsLimits) {
  EXPECT_EQ(AddUnitLink(kLane, 1), nullptr);
  EXPECT_EQ(AddUnitLink(kLane, int32_t(SORT_MAX_UPDATE_SPIKES) + 1), nullptr);
  EXPECT_EQ(AddUnitLink(kLane, std::numeric_limits<int32_t>::max()), nullptr);
  EXPECT_EQ(AddUnitLink(-1, 300), nullptr);
  // The upper limit itself is accepted; one more was refused above.
  SortUnit* big = AddUnitLink(kLane, int32_t(SORT_MAX_UPDATE_SPIKES));
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->model.unit, 2u);
  big->buffer[1][big->bufferLength - 1] = {1, 2};  // the last point of buffer B is its own
  // Unit 1 and the big one: the refused calls left no record behind and used up no number.
  EXPECT_EQ(Units(), 2);
}

}  // namespace
