/*
 * Checks the k-means engine alone, then the cluster model's k-means and density runs, on points
 * laid along the x axis. With y and z at zero a distance is just a difference of two x values, so
 * the expected groups can be worked out by hand. Results are read back as x values in stored
 * order, so the order within a group is checked along with its members. Group count and group
 * contents are checked separately, because an emptied group still counts.
 */
#include "instlib/geometry/CClusterModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace cluster_test {

std::vector<qzPcaPoint> OnXAxis(const std::vector<float>& xs) {
  std::vector<qzPcaPoint> points;
  for (float x : xs) points.push_back({0, x, 0, 0});
  return points;
}

CPointList ListOnXAxis(const std::vector<float>& xs) {
  const std::vector<qzPcaPoint> points = OnXAxis(xs);
  return CPointList(std::span<const qzPcaPoint>(points));
}

std::vector<float> Xs(const CPointList& list) {
  std::vector<float> xs;
  for (const CPointList::Point& p : list.Points()) xs.push_back(p.x);
  return xs;
}

// Covers all kMaxClusters centroids, not just the first K: a mean over an unused or empty cluster
// would be a division by zero.
void ExpectFiniteCentroids(const CKMeans& engine) {
  for (int i = 0; i < CKMeans::kMaxClusters; ++i)
    for (int c = 0; c < 3; ++c) EXPECT_TRUE(std::isfinite(engine.Centroid(i)[c])) << i;
}

TEST(KMeans, SettlesOnTwoClusters) {
  CKMeans engine;
  // If the first two points are the seeds, the first pass gives {0} and {1, 10, 11} with means 0
  // and 7.33; only a second pass moves 1 over to 0.
  engine.Run(2, ListOnXAxis({0, 1, 10, 11}));
  EXPECT_EQ(engine.K(), 2);
  EXPECT_EQ(Xs(engine.Cluster(0)), (std::vector<float>{0, 1}));
  EXPECT_EQ(Xs(engine.Cluster(1)), (std::vector<float>{10, 11}));
  EXPECT_EQ(engine.Cluster(1).Points()[0].unit, 1);
  EXPECT_FLOAT_EQ(engine.Centroid(0)[0], 0.5f);
  EXPECT_FLOAT_EQ(engine.Centroid(1)[0], 10.5f);
}

TEST(KMeans, DegenerateInputsStayFinite) {
  struct Case {
    const char* name;
    int k;
    std::vector<float> xs;
    int expectedK;
  };
  const Case cases[] = {
      {"fewer points than k", 4, {3, 90}, 4},
      {"identical points", 3, {7, 7, 7, 7}, 3},
      {"no points", 2, {}, 2},
      {"k = 0", 0, {1, 2}, 0},
      {"negative k", -1, {1, 2}, 0},
      {"k = 6", 6, {1, 2, 3, 4, 5, 6}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CKMeans engine;
    engine.Run(c.k, ListOnXAxis(c.xs));
    EXPECT_EQ(engine.K(), c.expectedK);
    ExpectFiniteCentroids(engine);
    int clustered = 0;
    for (int i = 0; i < CKMeans::kMaxClusters; ++i) clustered += engine.Cluster(i).Count();
    // A k in range keeps its value and places every point even when clusters stay empty; a k out
    // of range places none.
    EXPECT_EQ(clustered, c.expectedK ? static_cast<int>(c.xs.size()) : 0);
  }
}

TEST(ClusterModel, KOutsideOneToFiveLeavesTheModelEmpty) {
  const std::vector<qzPcaPoint> points = OnXAxis({1, 2, 3, 4, 5, 6, 7});
  for (int k : {-1, 0, 6}) {
    CClusterModel model;
    model.RunKMeans(k, points, 10.0f, 1.0f, 1);
    EXPECT_EQ(model.GroupCount(), 0) << k;
    for (int i = 0; i < CClusterModel::kMaxGroups; ++i) EXPECT_TRUE(model.Group(i).Empty()) << k;
  }
}

TEST(ClusterModel, KMeansMergesGroupsThatLieClose) {
  struct Case {
    std::vector<float> xs;  // seeds first: the clusters come out as {0, 2} and the other pair
    float mergeFactor;
    std::vector<float> group0, group1;
  };
  // A union spread of 1.80 lies below 1.0 x (1 + 1) but above 0.5 x (1 + 1), and 5.10 lies above
  // both.
  const Case cases[] = {
      {{0, 5, 2, 3}, 1.0f, {0, 2, 5, 3}, {}},  // spreads 1 and 1, union about 1.80
      {{0, 10, 2, 12}, 1.0f, {0, 2}, {10, 12}},  // union about 5.10
      {{0, 5, 2, 3}, 0.5f, {0, 2}, {5, 3}},
  };
  for (const Case& c : cases) {
    CClusterModel model;
    model.RunKMeans(2, OnXAxis(c.xs), 10.0f, c.mergeFactor, 1);
    EXPECT_EQ(model.GroupCount(), 2);
    EXPECT_EQ(Xs(model.Group(0)), c.group0);
    EXPECT_EQ(Xs(model.Group(1)), c.group1);
  }
}

TEST(ClusterModel, GroupEmptiedAfterOutlierRemovalKeepsItsPlace) {
  // Group 0 {0, 0, 0, 10} loses 10 as an outlier and falls below the minimum of 4.
  CClusterModel model;
  // Group 0 has mean 2.5 and spread 4.33, so the limit is 1.5 x 4.33 = 6.5 and 10, at 7.5, goes.
  // Group 1 has spread 1.12 and limit 1.68, so its ends at 1.5 stay. Merge factor 0 keeps merging
  // out of the result.
  model.RunKMeans(2, OnXAxis({0, 100, 0, 0, 10, 101, 102, 103}), 1.5f, 0.0f, 4);
  EXPECT_EQ(model.GroupCount(), 2);
  EXPECT_TRUE(model.Group(0).Empty());
  EXPECT_EQ(Xs(model.Group(1)), (std::vector<float>{100, 101, 102, 103}));
  EXPECT_FLOAT_EQ(model.Group(1).Centroid()[0], 101.5f);
}

TEST(ClusterModel, DensityGroupsThenMerge) {
  const std::vector<qzPcaPoint> points = OnXAxis({0, 1, 2, 20, 21});
  CClusterModel model;
  model.RunDbscan(points, 1.5, 2, 1.0f);
  EXPECT_EQ(model.GroupCount(), 2);
  EXPECT_EQ(Xs(model.Group(0)), (std::vector<float>{0, 1, 2}));
  EXPECT_EQ(Xs(model.Group(1)), (std::vector<float>{20, 21}));
  // Density units count from 1, whereas the k-means engine numbers its clusters from 0.
  EXPECT_EQ(model.Group(0).Points()[0].unit, 1);
  EXPECT_EQ(model.Group(1).Points()[0].unit, 2);
  EXPECT_FLOAT_EQ(model.Group(1).Centroid()[0], 20.5f);

  model.RunDbscan(points, 1.5, 2, 10.0f);  // spreads 0.82 and 0.5, union about 9.58
  EXPECT_EQ(model.Group(0).Count(), 5);
  EXPECT_TRUE(model.Group(1).Empty());
  EXPECT_FLOAT_EQ(model.Group(0).Centroid()[0], 8.8f);
}

TEST(ClusterModel, RejectedDensitySeedsStayOutOfEveryGroup) {
  CClusterModel model;
  // 0 and 30 have no neighbour within 1.5, so their growths of size 1 miss the minimum of 2 and
  // use up no group.
  model.RunDbscan(OnXAxis({0, 10, 11, 12, 30, 40, 41}), 1.5, 2, 0.0f);
  EXPECT_EQ(model.GroupCount(), 2);
  EXPECT_EQ(Xs(model.Group(0)), (std::vector<float>{10, 11, 12}));
  EXPECT_EQ(Xs(model.Group(1)), (std::vector<float>{40, 41}));
}

TEST(ClusterModel, DensityStopsAtFiveGroups) {
  CClusterModel model;
  // Six pairs qualify; the last, {50, 51}, finds no group left.
  model.RunDbscan(OnXAxis({0, 1, 10, 11, 20, 21, 30, 31, 40, 41, 50, 51}), 1.5, 2, 0.0f);
  EXPECT_EQ(model.GroupCount(), 5);
  EXPECT_EQ(Xs(model.Group(4)), (std::vector<float>{40, 41}));
}

}  // namespace cluster_test
