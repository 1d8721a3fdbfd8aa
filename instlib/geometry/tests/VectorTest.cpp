/*
 * Checks rotation by three angles, rotation about one axis, the signed angle between vectors, and
 * the recovery of angles from rotated axes. The fixed cases pin down direction and order. The
 * round trip then relies on that rotation, turning three axes and asking for the angles back, for
 * chosen and then for random values.
 */
#include "instlib/geometry/qzVector3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

namespace {

constexpr float kHalfPi = std::numbers::pi_v<float> / 2;

struct RotationCase {
  float v[3], ax, ay, az, expected[3];
};

TEST(Vector3, RotatesAboutXThenYThenZ) {
  // In the last case x takes y to z, and z then leaves it there; the opposite order would end at
  // (-1, 0, 0).
  const RotationCase cases[] = {
      {{1, 0, 0}, 0, 0, kHalfPi, {0, 1, 0}},
      {{0, 1, 0}, kHalfPi, 0, 0, {0, 0, 1}},
      {{0, 0, 1}, 0, kHalfPi, 0, {1, 0, 0}},
      // x leaves the x axis alone, then y turns it down: the order shows.
      {{1, 0, 0}, kHalfPi, kHalfPi, 0, {0, 0, -1}},
      {{0, 1, 0}, kHalfPi, 0, kHalfPi, {0, 0, 1}},
  };
  for (const RotationCase& c : cases) {
    float v[3] = {c.v[0], c.v[1], c.v[2]};
    qzRotateVector3(v, c.ax, c.ay, c.az);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(v[i], c.expected[i], 1e-6) << i;
  }
}

TEST(Vector3, RotatesAroundAnAxis) {
  float v[3] = {1, 0, 0};
  const float z[3] = {0, 0, 1};
  qzRotateVector3AroundAxis(std::numbers::pi / 2, v, z);
  EXPECT_NEAR(v[0], 0, 1e-6);
  EXPECT_NEAR(v[1], 1, 1e-6);
  EXPECT_NEAR(v[2], 0, 1e-6);
}

TEST(Vector3, SignedAngle) {
  struct Case {
    float a[3], b[3], axis[3];
    double expected;
  };
  // The axis gives only the sign, and lengths do not matter. For the small angle a float cosine, 1
  // - 5e-9, would round to 1 and lose it.
  const Case cases[] = {
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, std::numbers::pi / 2},
      {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}, -std::numbers::pi / 2},
      {{0, 3, 0}, {0, 0, 2}, {1, 0, 0}, std::numbers::pi / 2},
      {{1, 1e-4f, 0}, {1, 0, 0}, {0, 0, 1}, -1e-4},  // small angles keep their size
      {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 0.0},        // no direction, no angle
      {{1, 0, 0}, {0, 0, 0}, {0, 0, 1}, 0.0},
  };
  for (const Case& c : cases) EXPECT_NEAR(qzSignedAngle(c.a, c.b, c.axis), c.expected, 1e-7);
}

// Rotated, length-scaled unit axes give back the angles they were rotated by.
void ExpectAnglesRoundTrip(float ax, float ay, float az, const float lengths[3]) {
  float x[3] = {lengths[0], 0, 0}, y[3] = {0, lengths[1], 0}, z[3] = {0, 0, lengths[2]};
  for (float* axis : {x, y, z}) qzRotateVector3(axis, ax, ay, az);
  float angles[3];
  qzAxesToAngles(x, y, z, &angles[0], &angles[1], &angles[2]);
  EXPECT_NEAR(angles[0], ax, 1e-5);
  EXPECT_NEAR(angles[1], ay, 1e-5);
  EXPECT_NEAR(angles[2], az, 1e-5);
}

TEST(Vector3, AxesToAnglesInvertsTheRotation) {
  const float unit[3] = {1, 1, 1};
  ExpectAnglesRoundTrip(0.3f, 0.2f, 0.1f, unit);
  ExpectAnglesRoundTrip(0.0f, 0.0f, 0.0f, unit);

  std::mt19937 random(12345);
  // The tilt stays below pi/2, where the x and z turns merge and have no unique answer. The others
  // stay within pi, past which 3.5 would come back as about -2.78.
  std::uniform_real_distribution<float> wide(-3.0f, 3.0f), tilt(-1.4f, 1.4f), length(1.0f, 500.0f);
  for (int i = 0; i < 2000; ++i) {
    const float lengths[3] = {length(random), length(random), length(random)};
    const float ax = wide(random), ay = tilt(random), az = wide(random);
    SCOPED_TRACE(testing::Message() << ax << " " << ay << " " << az);
    ExpectAnglesRoundTrip(ax, ay, az, lengths);
    // Stops at the first failing set, which could otherwise be followed by many more reports.
    if (HasFailure()) break;
  }
}

}  // namespace
