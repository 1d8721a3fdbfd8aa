/*
 * Checks CPointList on small sets whose distances can be worked out by hand. The statistics build
 * on stored results: centroid before spread, nearest distances before their RMS. Cluster growth
 * marks points, and MoveMarkedTo then carries the marked ones into another list under a unit
 * number.
 */
#include "instlib/geometry/CPointList.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Points on the x axis.
CPointList OnXAxis(const std::vector<float>& xs) {
  CPointList list;
  for (float x : xs) {
    const float p[3] = {x, 0, 0};
    list.AddPoint(p, -1);
  }
  return list;
}

std::vector<float> Xs(const CPointList& list) {
  std::vector<float> xs;
  for (const CPointList::Point& p : list.Points()) xs.push_back(p.x);
  return xs;
}

TEST(PointList, NearestNeighboursSkipDuplicates) {
  CPointList list = OnXAxis({0, 0, 3});
  list.ComputeNearestNeighbours();
  // The twin at distance 0 is passed over, so both points at 0 measure to 3, and the RMS of 3, 3,
  // 3 is 3.
  for (const CPointList::Point& p : list.Points()) EXPECT_EQ(p.nearestDistance, 3.0);
  list.ComputeNeighbourRms();
  EXPECT_DOUBLE_EQ(list.NeighbourRms(), 3.0);

  CPointList alone = OnXAxis({5, 5});
  EXPECT_DOUBLE_EQ(alone.ComputeNeighbourStats(1.0f), 1.0) << "a point without neighbour adds 1";
  EXPECT_EQ(alone.Points()[0].nearestDistance, -1.0);
}

TEST(PointList, CountNeighbours) {
  CPointList list = OnXAxis({0, 0.5f, 1});
  EXPECT_EQ(list.CountNeighbours(1.0), 7);
  EXPECT_EQ(list.NeighbourTotal(), 7);
  // A point counts itself and the limit is exclusive: 0 sees itself and 0.5, but not 1 at exactly
  // 1.0.
  const int expected[] = {2, 3, 2};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(list.Points()[i].neighbourCount, expected[i]);
}

TEST(PointList, RemoveOutliersUsesTheStoredCentroid) {
  struct Case {
    float factor;
    int kept;
  };
  for (const Case& c : {Case{2.0f, 4}, Case{1.0f, 3}}) {
    CPointList list = OnXAxis({1, -1});
    list.ComputeCentroid();  // the origin; the points added next leave it stale
    const float p1[3] = {0, 1, 0}, p2[3] = {0, 10, 0};
    list.AddPoint(p1, -1);
    list.AddPoint(p2, -1);
    list.ComputeSpread();  // distances 1, 1, 1, 10
    // sqrt((1 + 1 + 1 + 100) / 4) = 5.0744; a fresh centroid at (0, 2.75, 0) would give about
    // 4.26. Factor 2 sets the limit near 10.1 and keeps the far point, factor 1 drops it.
    EXPECT_NEAR(list.Spread(), 5.0744, 1e-4);
    list.RemoveOutliers(c.factor);
    EXPECT_EQ(list.Count(), c.kept) << c.factor;
  }
}

TEST(PointList, RemoveByNeighbourDistance) {
  CPointList list = OnXAxis({0, 1, 2, 10});  // nearest 1, 1, 1, 8: RMS about 4.09
  list.ComputeNeighbourStats(1.0f);
  // Only 8 exceeds 1.0 times the RMS, so the point at 10 goes.
  list.RemoveByNeighbourDistance(1.0f);
  EXPECT_EQ(Xs(list), (std::vector<float>{0, 1, 2}));
}

TEST(PointList, EmptyListHasZeroStatistics) {
  CPointList list = OnXAxis({7, 9});
  list.ComputeCentroid();
  list.Clear();
  // The centroid was 8 before Clear, so a zero here shows that no old value survives.
  list.ComputeCentroid();
  list.ComputeSpread();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(list.Centroid()[i], 0.0f);
  EXPECT_EQ(list.Spread(), 0.0);
  EXPECT_EQ(list.GetNeighbourRms(), 0.0);
  EXPECT_EQ(list.CountNeighbours(5.0), 0);
  EXPECT_EQ(list.EstimateFocalDistance(), 0.0f);
  const float f[3] = {1, 0, 0};
  EXPECT_EQ(list.MaxFocalSum(f, f), 0.0f);
  EXPECT_EQ(list.GrowNextCluster(1.0), 0);
}

TEST(PointList, AssignKeepsTheSpreadCopyKeepsAll) {
  CPointList source = OnXAxis({0, 4});
  source.ComputeCentroid();
  source.ComputeSpread();  // 2
  source.ComputeNeighbourStats(1.0f);

  CPointList destination = OnXAxis({0, 10});
  destination.ComputeCentroid();
  destination.ComputeSpread();  // 5
  // Centroid 2 and neighbour RMS 4 come from the source, while the spread of 5 stays the
  // destination's own.
  destination.Assign(source);
  EXPECT_EQ(destination.Count(), 2);
  EXPECT_EQ(destination.Spread(), 5.0);
  EXPECT_EQ(destination.Centroid()[0], 2.0f);
  EXPECT_EQ(destination.NeighbourRms(), 4.0);

  const CPointList copy(source);
  EXPECT_EQ(copy.Spread(), 2.0);
  const CPointList pointsOnly(source.Points());
  EXPECT_EQ(pointsOnly.Count(), 2);
  EXPECT_EQ(pointsOnly.NeighbourRms(), 0.0);
}

TEST(PointList, PcaPointsAndRotations) {
  const qzPcaPoint pca[] = {{7, 1, 2, 3}, {8, 4, 5, 6}};
  CPointList list{std::span<const qzPcaPoint>(pca)};
  list.AppendPcaPoints(pca);
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(list.Points()[3].unit, -1);
  EXPECT_EQ(list.Points()[3].z, 6.0f);

  list.RotateXY(0, 1);  // (x, y) -> (y, -x)
  EXPECT_EQ(list.Points()[0].x, 2.0f);
  EXPECT_EQ(list.Points()[0].y, -1.0f);
  list.RotateYZ(0, 1);  // (y, z) -> (z, -y)
  // The point was (2, -1, 3), so y takes 3 and z takes -(-1) = 1.
  EXPECT_EQ(list.Points()[0].y, 3.0f);
  EXPECT_EQ(list.Points()[0].z, 1.0f);
}

TEST(PointList, GrowthTakesConnectedRegionsInTurn) {
  CPointList list = OnXAxis({0, 5, 1, 2});
  CPointList group;
  // 2 lies beyond 1.5 from the seed 0 but is reached through 1; 5 is 3 away from 2 and waits for
  // the next call.
  EXPECT_EQ(list.GrowNextCluster(1.5), 3);
  list.MoveMarkedTo(group, 4);
  EXPECT_EQ(Xs(group), (std::vector<float>{0, 1, 2}));
  for (const CPointList::Point& p : group.Points()) EXPECT_EQ(p.unit, 4);
  EXPECT_EQ(list.GrowNextCluster(1.5), 1);
  list.MoveMarkedTo(group, 5);
  EXPECT_EQ(list.GrowNextCluster(1.5), 0);
  EXPECT_EQ(group.Count(), 4);
}

TEST(PointList, RejectedSeedJoinsNoLaterGroup) {
  CPointList list = OnXAxis({0, 10, 11, 12});
  EXPECT_EQ(list.GrowNextCluster(1.5), 1);
  // The lone seed 0 is left unmoved; clearing the visit flags lets growth run again, yet a reach
  // of 20 still passes over it.
  list.ResetVisitFlags();
  EXPECT_EQ(list.GrowNextCluster(20.0), 3) << "the seed may not be reached again";
  CPointList group;
  list.MoveMarkedTo(group, 1);
  EXPECT_EQ(Xs(group), (std::vector<float>{10, 11, 12}));
  EXPECT_EQ(list.GrowNextCluster(20.0), 0);
}

}  // namespace
