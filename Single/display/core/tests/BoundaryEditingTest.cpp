/*
 * Checks boundary dragging, the exchange between ellipsoids and unit records, the draw order and
 * the clustering. The drag tests share a fake view in which a mouse pixel equals one data unit, so
 * the expected axes and centres can be worked out by hand. The clustering tests use two clouds of
 * points 200 apart, drawn from fixed seeds.
 */
#include "Single/display/core/BoundaryEditing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace display {
namespace {

// An orthographic view straight down the z axis: the mouse point (x, y) is the ray
// through (x, y) along -z.
class StraightDown : public IUnprojector {
 public:
  // Intersects the pixel's ray with the plane through `point`. For a plane facing the view at z =
  // 0, along is 1 and the distance 1000, so pixel (5, 7) gives (5, 7, 0).
  bool UnprojectToPlane(int x, int y, const Vec3& point, const Vec3& normal, Vec3& out) override {
    if (fail) return false;
    const Vec3 origin{float(x), float(y), 1000.0f}, dir{0, 0, -1};
    const float along = Dot(normal, dir);
    // The ray runs parallel to the plane, and the division below would be by zero.
    if (along == 0.0f) return false;
    out = origin + dir * (Dot(normal, point - origin) / along);
    return true;
  }
  bool fail = false;
};

const Vec3 kDown{0, 0, -1};

CEllipsoid Box(float a1, float a2, float a3) {
  CEllipsoid e;
  e.Reset(1);
  const float c[3] = {0, 0, 0}, x[3] = {a1, 0, 0}, y[3] = {0, a2, 0}, z[3] = {0, 0, a3};
  e.Set(c, x, y, z);
  return e;
}

TEST(ManipulateBoundary, MoveHandlesFollowTheMouseInThePlaneOrAlongTheirAxis) {
  StraightDown view;
  CEllipsoid e = Box(10, 10, 10);
  EXPECT_TRUE(ManipulateBoundary(e, 10, kDown, 0, 0, 5, 7, view));
  EXPECT_EQ(Vec3::From(e.m_center), (Vec3{5, 7, 0}));
  // The second drag starts from the moved centre: x goes from 5 to 8, and the 9 in y is discarded.
  EXPECT_TRUE(ManipulateBoundary(e, 11, kDown, 0, 0, 3, 9, view));  // along axis 1 only
  EXPECT_NEAR(e.m_center[0], 8.0f, 1e-4);
  EXPECT_NEAR(e.m_center[1], 7.0f, 1e-4);
}

TEST(ManipulateBoundary, AxisScaleGrowsOrFallsBackToUnitLength) {
  StraightDown view;
  CEllipsoid e = Box(10, 10, 10);
  ManipulateBoundary(e, 7, kDown, 0, 0, 5, 0, view);
  EXPECT_NEAR(e.m_axis1[0], 15.0f, 1e-4);
  // 10 - 30 would give -20, so the axis falls back to length 1 and keeps its direction.
  ManipulateBoundary(e, 8, kDown, 0, 0, 0, -30, view);  // would turn axis 2 over
  EXPECT_NEAR(e.m_axis2[1], 1.0f, 1e-4);
}

TEST(ManipulateBoundary, UniformScaleGrowsRightShrinksLeftOnlyBelowOne) {
  StraightDown view;
  // 5 to the right makes 10 into 15, and 5 to the left makes it 5. 20 to the left would pass zero,
  // so the size stays 10; the purely vertical drag grows it by its distance.
  const struct { int x1, y1; float axis; } cases[] = {{5, 0, 15.0f}, {-5, 0, 5.0f}, {-20, 0, 10.0f}, {0, -5, 15.0f}};
  for (const auto& c : cases) {
    CEllipsoid e = Box(10, 10, 10);
    ManipulateBoundary(e, 6, kDown, 0, 0, c.x1, c.y1, view);
    EXPECT_NEAR(e.m_axis1[0], c.axis, 1e-4) << c.x1 << "," << c.y1;
  }
}

TEST(ManipulateBoundary, RotationAboutAxisThreeTurnsTheOtherTwo) {
  StraightDown view;
  CEllipsoid e = Box(10, 5, 3);
  // (10, 0) to (0, 10) sweeps 90 degrees, which takes axis 1 from +x to +y and axis 2 from +y to
  // -x; axis 3 is the pivot and stays.
  ManipulateBoundary(e, 3, kDown, 10, 0, 0, 10, view);  // a quarter turn counter-clockwise
  EXPECT_NEAR(e.m_axis1[0], 0.0f, 1e-3);
  EXPECT_NEAR(e.m_axis1[1], 10.0f, 1e-3);
  EXPECT_NEAR(e.m_axis2[0], -5.0f, 1e-3);
  EXPECT_NEAR(e.m_axis3[2], 3.0f, 1e-5);
  CEllipsoid free = Box(10, 5, 3);
  ManipulateBoundary(free, 2, kDown, 10, 0, 0, 10, view);  // about the view: all three
  // Only magnitudes are compared, so either sense of rotation passes.
  EXPECT_NEAR(std::fabs(free.m_axis1[1]), 10.0f, 1e-3);
  EXPECT_NEAR(std::fabs(free.m_axis3[2]), 3.0f, 1e-3);
}

TEST(ManipulateBoundary, NothingChangesForBadInput) {
  StraightDown view;
  CEllipsoid e = Box(10, 10, 10);
  const CEllipsoid before = e;
  EXPECT_FALSE(ManipulateBoundary(e, 1, kDown, 0, 0, 5, 5, view));
  EXPECT_FALSE(ManipulateBoundary(e, 14, kDown, 0, 0, 5, 5, view));
  view.fail = true;
  EXPECT_FALSE(ManipulateBoundary(e, 10, kDown, 0, 0, 5, 5, view));
  view.fail = false;
  // The zero third axis is what refuses the uniform scale, since the same handle works on a full
  // box.
  CEllipsoid flat = Box(10, 10, 0);
  EXPECT_FALSE(ManipulateBoundary(flat, 6, kDown, 0, 0, 5, 0, view));
  CEllipsoid invalid = Box(10, 10, 10);
  invalid.m_valid = 0;
  EXPECT_FALSE(ManipulateBoundary(invalid, 10, kDown, 0, 0, 5, 0, view));
  EXPECT_EQ(Vec3::From(e.m_center), Vec3::From(before.m_center));
}

TEST(UnitRecords, DeletingAUnitSendsAllFiveWithItsGeometryLeftAsItWas) {
  qzMANUALUNITMAPPING records[5] = {};
  for (int i = 0; i < 5; ++i) {
    records[i].valid = 1;
    records[i].nOverride = int16_t(i);
    records[i].center[0] = int16_t(10 * (i + 1));
    for (int a = 0; a < 3; ++a) records[i].axes[a][a] = 7;
    // A non-zero phi tells the two cases apart afterwards: writing a valid unit sets it to 0,
    // while a cleared unit's record keeps the 9.
    records[i].phi = 9;
  }
  CEllipsoid units[5];
  UnitsFromRecords(records, units);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(units[i].m_valid);
  units[2].Clear();  // delete unit 3
  units[0].m_center[0] = 11.9f;
  UnitsToRecords(units, records);
  EXPECT_EQ(records[2].valid, 0u);
  EXPECT_EQ(records[2].center[0], 30);  // unchanged geometry
  EXPECT_EQ(records[2].phi, 9);
  EXPECT_EQ(records[0].center[0], 11);  // truncated
  EXPECT_EQ(records[0].phi, 0);
  EXPECT_EQ(records[4].nOverride, 4);
}

TEST(BoundaryDrawOrder, FarToNearWithTheNoiseBoundaryOnlyWhenShown) {
  CEllipsoid b[kBoundaryCount];
  for (int i = 0; i < kBoundaryCount; ++i) b[i].Reset(i ? i : 255);
  auto place = [&](int i, float y) {
    const float c[3] = {0, y, 0}, a[3] = {1, 0, 0}, bb[3] = {0, 1, 0}, cc[3] = {0, 0, 1};
    b[i].Set(c, a, bb, cc);
  };
  place(1, 100);
  place(2, 200);
  place(0, 50);
  EXPECT_EQ(BoundaryDrawOrder(b, Vec3{}, false), (std::vector<int>{2, 1}));
  EXPECT_EQ(BoundaryDrawOrder(b, Vec3{}, true), (std::vector<int>{2, 1, 0}));
  // At 500 the noise boundary comes first, which shows that it is sorted by distance and not just
  // appended.
  place(0, 500);
  EXPECT_EQ(BoundaryDrawOrder(b, Vec3{}, true), (std::vector<int>{0, 2, 1}));
}

// The first `each` points lie around x = -100, the rest around x = 100. A spread of 3 keeps the
// blobs well apart.
std::vector<GLFeaturePoint> TwoBlobs(int each) {
  std::mt19937 random(7);
  std::normal_distribution<float> jitter(0.0f, 3.0f);
  std::vector<GLFeaturePoint> points;
  for (int i = 0; i < 2 * each; ++i) {
    const float cx = i < each ? -100.0f : 100.0f;
    points.push_back({0, {cx + jitter(random), jitter(random), jitter(random)}});
  }
  return points;
}

TEST(Clustering, GuardsRefuseWithoutTouchingTheModel) {
  CClusterModel model;
  const auto points = TwoBlobs(3);
  std::string why;
  ClusterParameters p;
  p.groupCount = 6;
  EXPECT_FALSE(RunClusterModel(model, kClusterKMeans, p, points, &why));
  p.groupCount = 0;
  EXPECT_FALSE(RunClusterModel(model, kClusterKMeans, p, points, &why));
  p.groupCount = 5;
  EXPECT_TRUE(RunClusterModel(model, kClusterKMeans, p, points, &why));  // 6 points, 5 groups
  EXPECT_FALSE(RunClusterModel(model, kClusterKMeans, p, std::span(points).first(4), &why));
  EXPECT_EQ(why, "Not enough points to cluster");
  p.radius = 0.0f;
  EXPECT_FALSE(RunClusterModel(model, kClusterDensity, p, points, &why));
  // The radius is made valid again so that the group size is the one bad value.
  p.radius = 10.0f;
  p.minimumGroupSize = 0;
  EXPECT_FALSE(RunClusterModel(model, kClusterDensity, p, points, &why));
  EXPECT_FALSE(RunClusterModel(model, 8, ClusterParameters{}, points, &why));
}

TEST(Clustering, NonEmptyGroupsFillTheFirstUnitsInOrder) {
  CPointList groups[5];
  const float a[3] = {-100, 0, 0}, b[3] = {100, 0, 0};
  std::mt19937 random(3);
  std::normal_distribution<float> jitter(0.0f, 3.0f);
  for (int i = 0; i < 30; ++i) {
    const float pa[3] = {a[0] + jitter(random), jitter(random), jitter(random)};
    const float pb[3] = {b[0] + jitter(random), jitter(random), jitter(random)};
    // Groups 1, 3 and 4 stay empty; group 2 must therefore land at unit index 1, numbered 2.
    groups[0].AddPoint(pa, 0);
    groups[2].AddPoint(pb, 2);
  }
  CEllipsoid units[5];
  for (int i = 0; i < 5; ++i) {
    // The units all start valid, so the last loop proves that those without a group are cleared.
    units[i].Reset(i + 1);
    units[i].m_valid = 1;
  }
  UnitsFromGroups(groups, true, units);
  EXPECT_TRUE(units[0].m_valid && units[0].Contains(a));
  EXPECT_TRUE(units[1].m_valid && units[1].Contains(b));
  for (int i = 2; i < 5; ++i) EXPECT_FALSE(units[i].m_valid) << i;
  EXPECT_EQ(units[1].m_unit, 2);
}

TEST(Clustering, KMeansOfTwoBlobsGivesTwoUnits) {
  CClusterModel model;
  const auto points = TwoBlobs(40);
  ClusterParameters p;
  p.groupCount = 2;
  p.minimumGroupSize = 5;
  ASSERT_TRUE(RunClusterModel(model, kClusterKMeans, p, points, nullptr));
  CEllipsoid units[5];
  std::vector<CPointList> groups;
  for (int g = 0; g < 5; ++g) groups.push_back(model.Group(g));
  UnitsFromGroups(groups, true, units);
  const float left[3] = {-100, 0, 0}, right[3] = {100, 0, 0};
  // K-means may number the blobs either way round, so the test asks only that the first unit holds
  // exactly one of them.
  EXPECT_TRUE(units[0].Contains(left) != units[0].Contains(right));
  EXPECT_TRUE(units[1].m_valid);
  EXPECT_FALSE(units[2].m_valid);
}

}  // namespace
}  // namespace display
