/*
 * Checks the ellipsoid's geometry, its 16-bit form, the least-squares plane and line fits, and the
 * fits of whole ellipsoids to point clouds. The early tests set axes by hand and compare lengths,
 * dot products and containment; the later ones build clouds, fit them, and ask for properties such
 * as finite values, minimum axis lengths and containment, not exact axes. Random clouds use fixed
 * seeds, so a run can be repeated. The helpers measure in double precision, which keeps their own
 * rounding well below the tolerances.
 */
#include "instlib/geometry/CEllipsoid.h"
#include "instlib/geometry/qzUnitMappingEllipsoid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

namespace {

double Length(const float v[3]) { return std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]); }
double Dot(const float a[3], const float b[3]) { return double(a[0]) * b[0] + double(a[1]) * b[1] + double(a[2]) * b[2]; }

CEllipsoid MakeEllipsoid(const float center[3], const float a1[3], const float a2[3], const float a3[3]) {
  CEllipsoid e;
  e.Set(center, a1, a2, a3);
  return e;
}

CEllipsoid UnitSphere() {
  const float c[3] = {0, 0, 0}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3] = {0, 0, 1};
  return MakeEllipsoid(c, x, y, z);
}

// Looks at the centre and all three axes, since one NaN or infinity from a division by a zero
// length would spoil later containment checks.
void ExpectFinite(const CEllipsoid& e) {
  for (const float* v : {e.m_center, e.m_axis1, e.m_axis2, e.m_axis3})
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::isfinite(v[i])) << i;
}

CPointList MakeList(const std::vector<std::vector<float>>& coordinates) {
  CPointList list;
  for (const auto& c : coordinates) list.AddPoint(c.data(), -1);
  return list;
}

// The farthest point lies on the fitted surface; allow for rounding there.
void ExpectContainsAll(CEllipsoid e, const CPointList& points) {
  // The ellipsoid was taken by value, so this enlargement does not reach the caller's copy.
  e.Scale(1.0001f);
  for (const CPointList::Point& p : points.Points()) {
    const float v[3] = {p.x, p.y, p.z};
    EXPECT_TRUE(e.Contains(v)) << p.x << " " << p.y << " " << p.z;
  }
}

TEST(Ellipsoid, ContainsPointsInsideAndOnTheSurface) {
  struct Case {
    float point[3];
    bool inside;
  };
  // The surface counts as inside, so (1, 0, 0) is held. For the diagonal points the squares add up
  // to 3 x 0.36 = 1.08, outside, and 3 x 0.25 = 0.75, inside.
  const Case cases[] = {
      {{0, 0, 0}, true},   {{1, 0, 0}, true},      {{1.01f, 0, 0}, false},
      {{0, 0, -1}, true},  {{0.6f, 0.6f, 0.6f}, false}, {{0.5f, 0.5f, 0.5f}, true},
  };
  const CEllipsoid sphere = UnitSphere();
  for (const Case& c : cases) EXPECT_EQ(sphere.Contains(c.point), c.inside) << c.point[0];

  // The point tested is the centre itself, which any ellipsoid with three proper axes would hold;
  // the zero second axis alone must make the answer false, without a division by zero deciding it.
  const float c[3] = {10, 0, 0}, a1[3] = {3, 0, 0}, a2[3] = {0, 0, 0}, a3[3] = {0, 0, 1};
  EXPECT_FALSE(MakeEllipsoid(c, a1, a2, a3).Contains(c)) << "a zero axis holds no point";
}

TEST(Ellipsoid, GrowToIncludeStretchesAlongThePoint) {
  CEllipsoid e = UnitSphere();
  const float p[3] = {2, 0, 0};
  e.GrowToInclude(p);
  // The stretched axis gets a wider tolerance than the other two because the point ends up just
  // inside the surface, which makes the axis slightly longer than 2.
  EXPECT_NEAR(Length(e.m_axis1), 2.0, 1e-4);
  EXPECT_NEAR(Length(e.m_axis2), 1.0, 1e-6);
  EXPECT_NEAR(Length(e.m_axis3), 1.0, 1e-6);
  EXPECT_TRUE(e.Contains(p));

  const float inside[3] = {0.5f, 0, 0};
  const CEllipsoid before = e;
  e.GrowToInclude(inside);
  // Compared exactly, not within a tolerance: a point already inside must leave the axis
  // untouched.
  EXPECT_EQ(Length(e.m_axis1), Length(before.m_axis1));
}

TEST(Ellipsoid, GrowToIncludeAlwaysTakesThePointIn) {
  // Squared coordinates (4, 1, 1) and the like leave no proportional split.
  const float points[][3] = {{2, 1, 1}, {3, 0.1f, 0}, {0.5f, 2, 2}, {1, 1, 1}, {-40, 30, 0.001f}, {1000, -2000, 3000}};
  for (const auto& p : points) {
    CEllipsoid e = UnitSphere();
    e.GrowToInclude(p);
    ExpectFinite(e);
    EXPECT_TRUE(e.Contains(p)) << p[0] << " " << p[1] << " " << p[2];
  }
  const float c[3] = {0, 0, 0}, zero[3] = {0, 0, 0}, y[3] = {0, 1, 0};
  // With a zero first axis only finite results are asked for; whether the point is taken in is
  // left open.
  CEllipsoid flat = MakeEllipsoid(c, zero, y, y);
  flat.GrowToInclude(points[0]);
  ExpectFinite(flat);
}

// "Just inside" must survive rounding to float, however far the point: the margin is
// relative to the stretch, not a fixed amount lost beside a large factor.
TEST(Ellipsoid, GrowToIncludeTakesInFarPointsToo) {
  std::mt19937 random(4103);
  std::uniform_real_distribution<float> coordinate(-1.0f, 1.0f);
  int outside = 0, tried = 0;
  for (float scale : {1e2f, 1e3f, 1e4f, 3e4f}) {
    for (int i = 0; i < 500; ++i, ++tried) {
      const float p[3] = {scale * coordinate(random), scale * coordinate(random), scale * coordinate(random)};
      // The axes are perpendicular but turned in the x-y plane, with lengths 3.16, 3.16 and 2, and
      // the centre is off the origin, so an error in projecting the point onto the axes cannot
      // hide behind a unit sphere.
      const float c[3] = {1.5f, -2.0f, 0.25f}, a1[3] = {3, 1, 0}, a2[3] = {-1, 3, 0}, a3[3] = {0, 0, 2};
      CEllipsoid e = MakeEllipsoid(c, a1, a2, a3);
      e.GrowToInclude(p);
      // Misses are counted and reported once for all 2000 points, so a failure shows how frequent
      // it is instead of printing a message per point.
      if (!e.Contains(p)) ++outside;
    }
  }
  EXPECT_EQ(outside, 0) << "of " << tried << " points";
}

TEST(Ellipsoid, SortAxesOrdersByLengthAndRebuildsTheThird) {
  const float c[3] = {0, 0, 0}, a1[3] = {1, 0, 0}, a2[3] = {0, 3, 0}, a3[3] = {0, 0, 2};
  CEllipsoid e = MakeEllipsoid(c, a1, a2, a3);
  e.SortAxes();
  // Lengths 1, 3, 2 must come out as 3, 2, 1. The third axis is rebuilt, so its right angles to
  // the other two are checked as well as its length.
  EXPECT_NEAR(Length(e.m_axis1), 3, 1e-6);
  EXPECT_NEAR(Length(e.m_axis2), 2, 1e-6);
  EXPECT_NEAR(Length(e.m_axis3), 1, 1e-6);
  EXPECT_NEAR(Dot(e.m_axis3, e.m_axis1), 0, 1e-6);
  EXPECT_NEAR(Dot(e.m_axis3, e.m_axis2), 0, 1e-6);

  const float p1[3] = {1, 0, 0}, p2[3] = {2, 0, 0};  // parallel: no plane to be perpendicular to
  CEllipsoid parallel = MakeEllipsoid(c, p1, p2, a3);
  parallel.SortAxes();
  ExpectFinite(parallel);
  EXPECT_NEAR(Length(parallel.m_axis3), 1, 1e-6);
}

TEST(Ellipsoid, ShortFormTruncatesAndSaturates) {
  struct Case {
    float value;
    int16_t expected;
  };
  // Converting a NaN or an out-of-range float to an integer with a plain cast is undefined in C++,
  // so these inputs stand beside the ordinary fractions. Truncation is toward zero on both sides:
  // -3.7 gives -3, not -4.
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {-3.7f, -3},        {12.9f, 12},       {0.99f, 0},          {-0.99f, 0},
      {32767.9f, 32767},  {40000, 32767},    {-32768.5f, -32768}, {-1e10f, -32768},
      {inf, 32767},       {-inf, -32768},    {std::numeric_limits<float>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) {
    // The same value fills the centre and the axes, so all four getters are held to the same rule
    // in each case.
    const float v[3] = {c.value, c.value, c.value};
    CEllipsoid e;
    e.Set(v, v, v, v);
    int16_t out[4][3];
    e.GetCenterShort(out[0]);
    e.GetAxis1Short(out[1]);
    e.GetAxis2Short(out[2]);
    e.GetAxis3Short(out[3]);
    for (const auto& row : out)
      for (int16_t s : row) EXPECT_EQ(s, c.expected) << c.value;
  }

  // A float holds every 16-bit integer exactly, so the round trip must return the extremes
  // unchanged.
  const int16_t center[3] = {-32768, 5, 32767}, a1[3] = {1, 2, 3}, a2[3] = {-4, -5, -6}, a3[3] = {7, 8, 9};
  CEllipsoid e;
  e.SetFromShorts(center, a1, a2, a3);
  EXPECT_EQ(e.m_valid, 1);
  int16_t back[3];
  e.GetCenterShort(back);
  EXPECT_EQ(back[0], -32768);
  EXPECT_EQ(back[2], 32767);
  e.GetAxis2Short(back);
  EXPECT_EQ(back[1], -5);
}

TEST(Ellipsoid, UnitMappingCarriesCentreAndAxes) {
  // The record's valid field is 0 on purpose: the ellipsoid must still become valid, and writing
  // back must not turn the 0 into 1.
  qzMANUALUNITMAPPING mapping{2, {100, -200, 300}, {{40, 0, 0}, {0, 30, 0}, {0, 0, -20}}, 7, 0};
  CEllipsoid e;
  qzEllipsoidFromUnitMapping(mapping, e);
  EXPECT_EQ(e.m_valid, 1);
  EXPECT_EQ(e.m_center[1], -200.0f);
  EXPECT_EQ(e.m_axis3[2], -20.0f);

  e.m_center[0] = 1e6f;  // beyond the 16-bit range
  // Scaling by 1.5 turns 40 into 60 and -20 into -30, both exact, so truncation plays no part in
  // the expected axes.
  e.Scale(1.5f);
  qzEllipsoidToUnitMapping(e, mapping);
  EXPECT_EQ(mapping.center[0], 32767);
  EXPECT_EQ(mapping.axes[0][0], 60);
  EXPECT_EQ(mapping.axes[2][2], -30);
  EXPECT_EQ(mapping.nOverride, 2);
  EXPECT_EQ(mapping.phi, 7);
  EXPECT_EQ(mapping.valid, 0u);
}

TEST(Ellipsoid, ResetClearAndUnit) {
  CEllipsoid e = UnitSphere();
  e.Reset(3);
  EXPECT_EQ(e.m_unit, 3);
  EXPECT_EQ(e.m_valid, 0);
  e = UnitSphere();
  e.m_unit = 255;
  // Unlike Reset, which takes a new unit, Clear must keep the old one while it drops the valid
  // flag and zeroes the axes.
  e.Clear();
  EXPECT_EQ(e.m_unit, 255);
  EXPECT_EQ(e.m_valid, 0);
  EXPECT_EQ(Length(e.m_axis1), 0.0);
}

TEST(Fitter, PlaneFitRecoversTheCoefficients) {
  struct Case {
    const char* name;
    std::vector<std::vector<float>> points;
    // Expected plane z = c + a x + b y.
    float c, a, b;
  };
  // z = 5 + 2x - y on an uncorrelated grid and on correlated points; flat clouds;
  // clouds that do not fix every slope.
  const Case cases[] = {
      {"grid", {{-1, -1, 4}, {0, -1, 6}, {1, -1, 8}, {-1, 0, 3}, {0, 0, 5}, {1, 0, 7}, {-1, 1, 2}, {0, 1, 4}, {1, 1, 6}}, 5, 2, -1},
      {"correlated", {{0, 0, 5}, {1, 2, 5}, {2, 1, 8}, {3, 5, 6}, {4, 3, 10}}, 5, 2, -1},
      {"flat", {{0, 0, 0}, {1, 2, 0}, {2, 1, 0}, {3, 5, 0}}, 0, 0, 0},
      {"x constant", {{1, 0, 5}, {1, 1, 4}, {1, 2, 3}}, 5, 0, -1},
      {"one point", {{3, 4, 7}}, 7, 0, 0},
      {"a line", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, 1, 0, 0},
  };
  for (const Case& c : cases) {
    CLeastSquaresFitter fitter;
    float normal[3];
    fitter.FitPlane(MakeList(c.points), normal);
    // When the points cannot fix a slope it is expected to be 0. With x constant the y slope of -1
    // survives; for the line, x and y rise together and cannot be told apart, so both slopes are 0
    // and c is the mean z, (0 + 1 + 2) / 3 = 1.
    EXPECT_NEAR(fitter.c, c.c, 1e-5) << c.name;
    EXPECT_NEAR(fitter.a, c.a, 1e-5) << c.name;
    EXPECT_NEAR(fitter.b, c.b, 1e-5) << c.name;
    EXPECT_NEAR(Length(normal), 1.0, 1e-6) << c.name;
    // A plane has two opposite unit normals; the fit must return the one pointing toward positive
    // z.
    EXPECT_GT(normal[2], 0.0f) << c.name;
  }
}

TEST(Fitter, LineFitDirection) {
  struct Case {
    const char* name;
    std::vector<std::vector<float>> points;
    float dx, dy;
  };
  // The fit works in the x-y plane, so z of the direction stays 0 even for points at z = 4. A
  // slope of 10 gives (1, 10) / sqrt(101). Without two distinct points there is no direction, and
  // the x axis is expected instead.
  const Case cases[] = {
      {"diagonal", {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}}, float(std::numbers::sqrt2 / 2), float(std::numbers::sqrt2 / 2)},
      {"mostly y", {{0, 0, 0}, {1, 10, 0}, {2, 20, 0}}, 0.0995037f, 0.995037f},
      {"vertical", {{10, 0, 0}, {10, 1, 0}, {10, 2, 0}}, 0, 1},
      {"one point", {{4, 4, 4}}, 1, 0},
      {"duplicates", {{4, 4, 4}, {4, 4, 4}}, 1, 0},
      {"empty", {}, 1, 0},
  };
  for (const Case& c : cases) {
    float d[3];
    CLeastSquaresFitter().FitLine(MakeList(c.points), d);
    EXPECT_NEAR(d[0], c.dx, 1e-6) << c.name;
    EXPECT_NEAR(d[1], c.dy, 1e-6) << c.name;
    EXPECT_EQ(d[2], 0.0f) << c.name;
  }
}

// Points on a sphere of the given radius about the centre.
CPointList Ball(const float center[3], float radius, int count, unsigned seed) {
  std::mt19937 random(seed);
  std::normal_distribution<float> normal;
  CPointList list;
  for (int i = 0; i < count; ++i) {
    // Three independent normal values favour no direction, so scaling the vector to the radius
    // spreads the points evenly over the sphere.
    float v[3] = {normal(random), normal(random), normal(random)};
    const double scale = radius / Length(v);
    for (int k = 0; k < 3; ++k) v[k] = float(center[k] + v[k] * scale);
    list.AddPoint(v, -1);
  }
  return list;
}

TEST(EllipsoidFit, SmallClusterGetsTheDefaultSize) {
  const float center[3] = {100, 50, 20};
  const CPointList ball = Ball(center, 4, 60, 7);
  CEllipsoid threeD, twoD;
  threeD.FitEllipsoid(ball);
  twoD.FitEllipse(ball);
  for (const CEllipsoid* e : {&threeD, &twoD}) {
    EXPECT_EQ(e->m_valid, 1);
    // The cloud's radius of 4 is far below these sizes, so the lengths come from the fit's
    // defaults: 50 for the first axis and at least 10 for the second.
    EXPECT_NEAR(Length(e->m_axis1), 50, 1e-3);
    EXPECT_GE(Length(e->m_axis2), 10);
    // The mean of 60 random points misses the true centre by about 4 / sqrt(3) / sqrt(60) = 0.3
    // per coordinate, hence the tolerance of 1.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(e->m_center[i], center[i], 1.0);
  }
  EXPECT_GE(Length(threeD.m_axis3), 10);
  ExpectContainsAll(threeD, ball);  // the flat one holds the cloud's x-y shadow only
  EXPECT_NEAR(Length(twoD.m_axis3), 1, 1e-6);
}

TEST(EllipsoidFit, FlatCloudsAndSinglePointsGiveFiniteEllipsoids) {
  struct Case {
    const char* name;
    std::vector<std::vector<float>> points;
  };
  std::vector<std::vector<float>> flat, flatSymmetric, tilted;
  std::mt19937 random(99);
  std::normal_distribution<float> along(0, 60), across(0, 8);
  for (int i = 0; i < 200; ++i) {
    // s runs along (0.6, 0.8) with spread 60 and t across it with spread 8, which makes a long
    // cloud turned away from the coordinate axes.
    const float s = along(random), t = across(random);
    flat.push_back({300 + 0.6f * s - 0.8f * t, -100 + 0.8f * s + 0.6f * t, 0});
    tilted.push_back({s, t, 0.5f * s + 0.25f * t + across(random) * 0.1f});
  }
  // A full grid about the origin makes the sum of x times y exactly 0, and z is 0 throughout, so a
  // fit that divides by either would fail here.
  for (float x : {-50.f, 0.f, 50.f})
    for (float y : {-20.f, 0.f, 20.f}) flatSymmetric.push_back({x, y, 0});
  const Case cases[] = {
      {"flat, elongated", flat},
      {"flat, uncorrelated x and y", flatSymmetric},
      {"tilted", tilted},
      {"single point", {{12, -7, 0}}},
      {"identical points", {{5, 5, 5}, {5, 5, 5}, {5, 5, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CPointList points = MakeList(c.points);
    CEllipsoid e;
    e.FitEllipsoid(points);
    EXPECT_EQ(e.m_valid, 1);
    ExpectFinite(e);
    // Even a single point must get axes of the minimum length 10; the small allowance covers
    // rounding to float.
    for (const float* axis : {e.m_axis1, e.m_axis2, e.m_axis3}) EXPECT_GE(Length(axis), 10 - 1e-3);
    // The bound is on the raw dot product. With both lengths at least about 10, 1e-2 means a
    // cosine of at most about 1e-4.
    EXPECT_NEAR(Dot(e.m_axis1, e.m_axis2), 0, 1e-2);
    EXPECT_NEAR(Dot(e.m_axis1, e.m_axis3), 0, 1e-2);
    ExpectContainsAll(e, points);
  }
}

TEST(EllipsoidFit, MajorAxisFollowsAnElongatedCloud) {
  std::vector<std::vector<float>> points;
  // The points follow the direction (3, 4), with z alternating between 1 and -1 to give the cloud
  // a little thickness.
  for (int i = -10; i <= 10; ++i) points.push_back({3.0f * i, 4.0f * i, i % 2 ? 1.0f : -1.0f});
  CEllipsoid e;
  e.FitEllipsoid(MakeList(points));
  const double length = Length(e.m_axis1);
  // An axis may point either way along its line, so only the size of each component is compared:
  // 3/5 and 4/5.
  EXPECT_NEAR(std::fabs(e.m_axis1[0] / length), 0.6, 1e-3);
  EXPECT_NEAR(std::fabs(e.m_axis1[1] / length), 0.8, 1e-3);
  EXPECT_NEAR(length, 50, 0.5);  // the ends lie 50 from the centre
}

}  // namespace
