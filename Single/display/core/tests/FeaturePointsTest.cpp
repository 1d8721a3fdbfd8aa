/*
 * Checks how points are held in a unit list and a noise list, and how ellipsoid boundaries decide
 * which unit a point belongs to. ClassifyPoint decides for one point, Classify applies such
 * decisions to both lists and moves points between them, and ReclassifyIncoming handles points as
 * they arrive. Unit 255 stands for noise and 0 for unclassified throughout.
 */
#include "Single/display/core/FeaturePoints.h"

#include <gtest/gtest.h>

namespace display {
namespace {

// Three perpendicular axes of equal length r make the ellipsoid a sphere, so containment can be
// worked out by hand from the distance to the centre.
void Sphere(CEllipsoid& e, float x, float y, float z, float r) {
  const float c[3] = {x, y, z}, a1[3] = {r, 0, 0}, a2[3] = {0, r, 0}, a3[3] = {0, 0, r};
  e.Set(c, a1, a2, a3);
}

// Slot 0 is the noise boundary with unit 255, and slots 1 to 5 hold the units of the same number.
// A boundary that a test does not set contains no point.
struct Boundaries {
  Boundaries() {
    b[0].Reset(255);
    for (int u = 1; u < 6; ++u) b[u].Reset(u);
  }
  CEllipsoid b[kBoundaryCount];
};

GLFeaturePoint At(uint32_t unit, float x, float y = 0, float z = 0) { return {unit, {x, y, z}}; }

TEST(FeaturePoints, EachListLosesItsOldestBeyondItsCap) {
  FeaturePointLists lists;
  // The x coordinate doubles as a sequence number: one point over the cap drops number 0, so the
  // front must be number 1.
  for (int i = 0; i < 1501; ++i) lists.Append(At(1, float(i)));
  for (int i = 0; i < 201; ++i) lists.Append(At(255, float(i)));
  ASSERT_EQ(lists.unitPoints.size(), 1500u);
  ASSERT_EQ(lists.noisePoints.size(), 200u);
  EXPECT_EQ(lists.unitPoints.front().pos[0], 1.0f);
  EXPECT_EQ(lists.noisePoints.front().pos[0], 1.0f);
}

TEST(FeaturePoints, ClassificationByModeLowestUnitAndNoise) {
  Boundaries s;
  Sphere(s.b[2], 0, 0, 0, 10);
  Sphere(s.b[4], 5, 0, 0, 10);
  Sphere(s.b[0], 100, 0, 0, 10);
  const struct { uint32_t unit; float x; int mode; uint32_t expected; } cases[] = {
      {3, 500, kClassifyOverride, 3},   // outside everything: kept
      {3, 500, kClassifyOnly, 0},       // outside everything: unclassified
      {255, 0, kClassifyOverride, 2},   // noise inside unit 2
      {255, 0, kClassifyOnly, 2},
      {1, 8, kClassifyOverride, 2},     // inside 2 and 4: the lower wins
      {1, 100, kClassifyOverride, 255}, // inside the noise boundary
      {255, 500, kClassifyOnly, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ClassifyPoint(At(c.unit, c.x).pos, c.unit, s.b, c.mode), c.expected) << c.unit << " at " << c.x;

  // The point at x = 1 is now inside units 2 and 4 and the noise boundary together.
  Sphere(s.b[0], 0, 0, 0, 50);  // a unit wins over the noise boundary
  EXPECT_EQ(ClassifyPoint(At(0, 1).pos, 0, s.b, kClassifyOverride), 2u);
}

TEST(FeaturePoints, ClassifyMovesPointsBetweenTheListsInOrder) {
  Boundaries s;
  Sphere(s.b[2], 0, 0, 0, 10);
  Sphere(s.b[0], 100, 0, 0, 10);
  FeaturePointLists lists;
  lists.Append(At(1, 100));   // unit point inside the noise boundary
  lists.Append(At(1, 500));
  lists.Append(At(255, 0));   // noise point inside unit 2
  lists.Append(At(255, 900));
  FeaturePointLists untouched = lists;
  untouched.Classify(s.b, kClassifyNone);
  EXPECT_EQ(untouched.unitPoints.size(), 2u);

  // The unit point at 100 goes to the noise list and the one at 500 stays as unit 0. Both noise
  // points then leave for the end of the unit list, in their old order, which gives 500, 0, 900.
  lists.Classify(s.b, kClassifyOnly);
  ASSERT_EQ(lists.unitPoints.size(), 3u);
  EXPECT_EQ(lists.unitPoints[0].unit, 0u);  // 500: outside, mode 2
  EXPECT_EQ(lists.unitPoints[1].unit, 2u);  // moved from the noise list, at the end
  EXPECT_EQ(lists.unitPoints[2].unit, 0u);  // 900
  ASSERT_EQ(lists.noisePoints.size(), 1u);
  EXPECT_EQ(lists.noisePoints[0].pos[0], 100.0f);
}

TEST(FeaturePoints, IncomingPointsAreReclassifiedUnlessUnitsOneToFour) {
  Boundaries s;
  Sphere(s.b[1], 0, 0, 0, 10);
  Sphere(s.b[3], 0, 0, 0, 20);
  Sphere(s.b[0], 0, 0, 0, 30);
  // At 1 the point is inside all three spheres, at 15 inside unit 3 and noise, and at 25 inside
  // noise alone.
  const float inside[3] = {1, 0, 0}, ring[3] = {15, 0, 0}, outside[3] = {25, 0, 0};
  EXPECT_EQ(ReclassifyIncoming(inside, 5, s.b), 1u);
  EXPECT_EQ(ReclassifyIncoming(inside, 4, s.b), 4u);
  EXPECT_EQ(ReclassifyIncoming(ring, 255, s.b), 3u);
  EXPECT_EQ(ReclassifyIncoming(outside, 0, s.b), 0u);  // the noise boundary plays no part
}

TEST(FeaturePoints, AnEllipsoidWithAZeroAxisContainsNothing) {
  Boundaries s;
  const float c[3] = {0, 0, 0}, a1[3] = {10, 0, 0}, a2[3] = {0, 10, 0}, zero[3] = {0, 0, 0};
  s.b[1].Set(c, a1, a2, zero);
  // The point tested is the centre itself, which any ellipsoid of full size would contain.
  EXPECT_EQ(ClassifyPoint(c, 0, s.b, kClassifyOverride), 0u);
}

}  // namespace
}  // namespace display
