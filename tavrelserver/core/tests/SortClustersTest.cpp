// Split, merge and re-partition on synthetic Gaussian clusters drawn with a fixed seed,
// for each of the four automatic methods.

#include "tavrelserver/core/tests/SortTestSupport.h"

namespace {

using sorttest::Cluster;
using sorttest::Draw;
using sorttest::GiveBatch;
using sorttest::kLane;
using sorttest::ModelOf;
using sorttest::Sorter;

constexpr uint32_t kMethods[] = {SORT_METHOD_SPREAD, SORT_METHOD_CORRELATION, SORT_METHOD_PEAKS,
                                 SORT_METHOD_PEAKS_FISHER};
const Cluster kLeft{-1000, 200, 100, 80};
const Cluster kRight{1000, -200, 100, 80};

std::string MethodName(uint32_t method) {
  char name[32];
  snprintf(name, sizeof name, "method 0x%X", method);
  return name;
}

class Clusters : public Sorter {
 protected:
  // Feeds batches of UpdateSpikes points drawn from the clusters until the lane has `units` units;
  // the batches it took, or -1 when `limit` batches did not get there.
  int BatchesUntil(std::mt19937& random, const std::vector<Cluster>& clusters, int units, int limit) {
    const int perCluster = int(m_pktSSStatistics.updateSpikes) / int(clusters.size());
    for (int batch = 1; batch <= limit; ++batch) {
      Feed(Draw(random, clusters, perCluster));
      Sent();
      if (Units() == units) return batch;
    }
    return -1;
  }
  // Units 1..count with batches drawn around the given clusters (completed buffers, models).
  void MakeUnits(std::mt19937& random, const std::vector<Cluster>& clusters) {
    SetNumberSortUnits(kLane, int(clusters.size()));
    uint32_t n = 1;
    for (const Cluster& c : clusters) GiveBatch(Unit(n++), Draw(random, {c}, 300));
    Sent();
  }
};

TEST_F(Clusters, OneClusterStaysOneUnit) {
  // Batches of 600: with 300 points the tails of a Gaussian often rise above the peak
  // counter's minimum height (1.6 % of the batch) and show a second peak at an edge.
  qzPKT_SS_STATISTICS statistics = m_pktSSStatistics;
  statistics.updateSpikes = 600;
  Request(statistics, qzTYPE_SS_STATISTICS_SET);
  for (uint32_t method : kMethods) {
    UseMethod(method);
    std::mt19937 random(11);
    EXPECT_EQ(BatchesUntil(random, {kLeft}, 2, 8), -1) << MethodName(method);
    EXPECT_EQ(Units(), 1) << MethodName(method);
    EXPECT_NEAR(Unit(1)->model.mean[0], kLeft.x, 30) << MethodName(method);
  }
}

TEST_F(Clusters, TwoSeparatedClustersSplitWithinAFewBatches) {
  for (uint32_t method : kMethods) {
    UseMethod(method);
    std::mt19937 random(12);
    const int batches = BatchesUntil(random, {kLeft, kRight}, 2, 4);
    EXPECT_NE(batches, -1) << MethodName(method);
    // It stays split, and each unit sits on one cluster.
    BatchesUntil(random, {kLeft, kRight}, 3, 6);
    ASSERT_EQ(Units(), 2) << MethodName(method);
    const float x1 = Unit(1)->model.mean[0];
    const float x2 = Unit(2)->model.mean[0];
    EXPECT_NEAR(std::min(x1, x2), kLeft.x, 50) << MethodName(method);
    EXPECT_NEAR(std::max(x1, x2), kRight.x, 50) << MethodName(method);
    // Each cluster's points go to one unit.
    const auto left = Feed(Draw(random, {kLeft}, 50));
    const auto right = Feed(Draw(random, {kRight}, 50));
    EXPECT_EQ(std::count(left.begin(), left.end(), left[0]), 50) << MethodName(method);
    EXPECT_EQ(std::count(right.begin(), right.end(), right[0]), 50) << MethodName(method);
    EXPECT_NE(left[0], right[0]) << MethodName(method);
    Sent();
  }
}

TEST_F(Clusters, TwoUnitsOnCloseClustersMerge) {
  const Cluster a{0, 0, 100, 100};
  const Cluster b{50, 30, 100, 100};
  for (uint32_t method : kMethods) {
    UseMethod(method);
    std::mt19937 random(13);
    MakeUnits(random, {a, b});
    SortUnit* survivor = CombineClusters(kLane, Unit(2));
    EXPECT_EQ(survivor, Unit(1)) << MethodName(method);
    EXPECT_EQ(Numbers(), (std::vector<uint32_t>{255, 1})) << MethodName(method);
    EXPECT_EQ(survivor->previous.count, 600) << MethodName(method);
    Sent();
  }
}

TEST_F(Clusters, UnitsThatHalveOneClusterMergeByTheirJointHistogram) {
  const Cluster blob{0, 0, 100, 100};
  for (uint32_t method : {SORT_METHOD_CORRELATION, SORT_METHOD_PEAKS, SORT_METHOD_PEAKS_FISHER}) {
    UseMethod(method);
    Request(ModelOf(kLane, 1, -80, 0, 1e4f, 1e4f), qzTYPE_SS_MODEL_SET);
    Request(ModelOf(kLane, 2, 80, 0, 1e4f, 1e4f), qzTYPE_SS_MODEL_SET);
    Sent();
    std::mt19937 random(13);
    EXPECT_NE(BatchesUntil(random, {blob}, 1, 6), -1) << MethodName(method);
  }
}

TEST_F(Clusters, WithoutNumberOfUnitsAdaptationNothingSplitsOrMergesButPeakBoundariesMove) {
  for (uint32_t method : kMethods) {
    UseMethod(method);
    FreezeNumberSortUnits();
    std::mt19937 random(14);
    EXPECT_EQ(BatchesUntil(random, {kLeft, kRight}, 2, 4), -1) << MethodName(method);
    SetNumberSortUnits(kLane, 2);
    // Two units around the left cluster: one on it, one just beside it, which wins the
    // right cluster too and a part of the left one.
    Request(ModelOf(kLane, 1, -1000, 200, 1e4f, 1e4f), qzTYPE_SS_MODEL_SET);
    Request(ModelOf(kLane, 2, -700, 200, 1e4f, 1e4f), qzTYPE_SS_MODEL_SET);
    Sent();
    BatchesUntil(random, {kLeft, kRight}, 0, 6);
    EXPECT_EQ(Units(), 2) << MethodName(method);
    const bool peaks = method & (SORT_METHOD_PEAKS | SORT_METHOD_PEAKS_FISHER);
    if (peaks) {
      EXPECT_NEAR(Unit(2)->model.mean[0], kRight.x, 100) << MethodName(method);
    }
  }
}

TEST_F(Clusters, ALaneWithFiveUnitsIsNeverSplit) {
  for (int units : {4, 5}) {
    UseMethod(SORT_METHOD_SPREAD);
    // Unit 1 is wide and takes both clusters; the others sit far away and see no points.
    Request(ModelOf(kLane, 1, 0, 0, 1e6f, 1e6f), qzTYPE_SS_MODEL_SET);
    for (uint32_t n = 2; n <= uint32_t(units); ++n)
      Request(ModelOf(kLane, n, 9000.0f * n, 9000, 1e4f, 1e4f), qzTYPE_SS_MODEL_SET);
    Sent();
    std::mt19937 random(15);
    BatchesUntil(random, {kLeft, kRight}, 0, 3);
    EXPECT_EQ(Units(), 5) << units;
  }
}

TEST_F(Clusters, TheSpreadTestIsRecordedWhetherOrNotItSplits) {
  UseMethod(SORT_METHOD_SPREAD);
  std::mt19937 random(16);
  BatchesUntil(random, {kLeft}, 2, 2);
  const qzPKT_SS_MODEL& m = Unit(1)->model;
  EXPECT_GT(m.spread, 0);
  EXPECT_GT(m.determinantSum, 0);
  EXPECT_LT(m.spread, m.determinantSum * m_pktSSStatistics.maxSubclusterSpreadFactor);
}

TEST_F(Clusters, TheCorrelationMethodSplitsAnEmptyHistogram) {
  UseMethod(SORT_METHOD_CORRELATION);
  SortUnit* unit = Unit(1);
  std::mt19937 random(17);
  GiveBatch(unit, Draw(random, {kLeft}, 300));
  unit->halfA = SortStatsOf(unit->buffer[0], 150);
  unit->halfB = SortStatsOf(unit->buffer[0] + 150, 150);
  unit->direction[0] = unit->direction[1] = std::numeric_limits<float>::quiet_NaN();  // no bin is hit
  ASSERT_NE(SplitCluster(kLane, unit), nullptr);
  EXPECT_EQ(Units(), 2);
}

TEST_F(Clusters, AMergeKeepsTheLowerNumberAndRenumbersTheUnitsBehind) {
  struct Case {
    uint32_t record;
    uint32_t partner;
    int units;
    std::vector<uint32_t> reported;  // unit numbers of the removal's reports
  };
  const Case cases[] = {{3, 2, 3, {3}}, {2, 3, 3, {3}}, {3, 1, 4, {3, 4}}};
  for (const Case& c : cases) {
    UseMethod(SORT_METHOD_SPREAD);
    std::mt19937 random(18);
    // The record and its partner nearly on top of each other; the others far away.
    std::vector<Cluster> clusters;
    for (uint32_t n = 1; n <= uint32_t(c.units); ++n) {
      const bool pair = n == c.record || n == c.partner;
      clusters.push_back({pair ? 0.0f : 5000.0f * n, pair ? 0.0f : 5000.0f, 100, 100});
    }
    MakeUnits(random, clusters);
    SortUnit* record = Unit(c.record);
    record->combineAttempts = 3;  // the nearest unit is the partner
    SortUnit* survivor = CombineClusters(kLane, record);
    EXPECT_EQ(survivor->model.unit, std::min(c.record, c.partner));
    EXPECT_EQ(survivor->previous.count, 600);
    std::vector<uint32_t> reported;
    for (const auto& m : ModelReports()) reported.push_back(m.unit);
    EXPECT_EQ(reported, c.reported) << c.record << "+" << c.partner;
    EXPECT_EQ(Units(), c.units - 1);
  }
}

TEST_F(Clusters, TheFirstThreeAttemptsPreferAUnitInTheCorridorToTheNearest) {
  for (int attempts : {0, 2, 3, 7}) {
    UseMethod(SORT_METHOD_SPREAD);
    std::mt19937 random(19);
    // Unit 1 the record at 0, unit 2 the nearest at 100, unit 3 further along at 200.
    MakeUnits(random, {{0, 0, 100, 100}, {100, 0, 100, 100}, {200, 0, 100, 100}});
    Unit(1)->combineAttempts = attempts;
    Sent();
    CombineClusters(kLane, Unit(1));
    const auto reports = ModelReports();
    // Merging with unit 3 drops number 3; merging with unit 2 renumbers 3 to 2 first.
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.size(), attempts < 3 ? 1u : 2u) << attempts;
    EXPECT_EQ(Unit(1)->combineAttempts, attempts + 1);
  }
}

TEST_F(Clusters, APeakSplitWhoseHalvesCannotBeModelledLeavesTheLaneAsItWas) {
  UseMethod(SORT_METHOD_PEAKS);
  std::mt19937 random(20);
  auto points = Draw(random, {kLeft}, 260);
  for (int i = 0; i < 40; ++i) points.push_back({1000.0f + 10 * i, 10.0f * i});  // on a line: det 0
  SortUnit* unit = Unit(1);
  GiveBatch(unit, points);
  unit->direction[0] = 1;
  unit->direction[1] = 0;
  const qzPKT_SS_MODEL before = unit->model;
  Sent();
  EXPECT_EQ(SplitCluster(kLane, unit), nullptr);
  EXPECT_EQ(Numbers(), (std::vector<uint32_t>{255, 1}));
  EXPECT_EQ(memcmp(&unit->model, &before, sizeof before), 0);
  EXPECT_EQ(unit->previous.count, 300);
  const auto reports = ModelReports();
  ASSERT_EQ(reports.size(), 1u);  // the new record, dropped again
  EXPECT_EQ(reports[0].unit, 2u);
  EXPECT_EQ(reports[0].valid, 0u);
}

TEST_F(Clusters, AFisherDirectionThatIsNotFiniteDecidesNothing) {
  UseMethod(SORT_METHOD_PEAKS_FISHER);
  std::mt19937 random(21);
  MakeUnits(random, {kLeft, kRight});
  for (uint32_t n : {1u, 2u})
    for (float& s : Unit(n)->model.sigma) s = 0;  // a singular covariance sum
  const SortUnit before = *Unit(2);
  Sent();
  EXPECT_EQ(CombineClusters(kLane, Unit(1)), Unit(1));
  EXPECT_EQ(Units(), 2);
  EXPECT_EQ(Unit(2)->previous.count, before.previous.count);
  EXPECT_TRUE(ModelReports().empty());
}

}  // namespace
