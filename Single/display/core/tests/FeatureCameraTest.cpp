/*
 * Moves a FeatureCamera about and checks where its eye, target and up vector end. The expected
 * numbers rest on the default camera, whose eye is at (0, -400, 400) and looks at the origin,
 * about 565.7 away. Reset, Animate and the view switches move the eye over frames, so those tests
 * call TimerStep before they read positions. Zooming, orbiting, panning and dollying act at once,
 * while FitEye and EyeForBoundary only return an eye position.
 */
#include "Single/display/core/FeatureCamera.h"

#include <gtest/gtest.h>

#include <vector>

namespace display {
namespace {

// Puts the eye on the negative y axis and leaves the default target at the origin, so d is the
// distance itself and any sideways drift shows up in x or z.
FeatureCamera AtDistance(float d) {
  FeatureCamera camera;
  camera.eye = Vec3{0.0f, -d, 0.0f};
  return camera;
}

TEST(FeatureCamera, ZoomLevelsFollowTheDistance) {
  // The expected levels fit (d - 5) / 50 rounded down: 104.9 gives 1.998 and so level 1, 105 gives
  // exactly 2, and 565.7 gives 11.2 and so 11. Distances below 5 stay at level 0.
  const struct { float d; int level; } cases[] = {{0.0f, 0}, {5.9f, 0}, {30.0f, 0}, {104.9f, 1}, {105.0f, 2}, {565.7f, 11}};
  for (const auto& c : cases) EXPECT_EQ(AtDistance(c.d).ZoomLevel(), c.level) << c.d;
}

TEST(FeatureCamera, SetZoomLevelKeepsTheBandAndOtherwiseMovesAlongTheViewLine) {
  FeatureCamera near = AtDistance(154.0f);
  EXPECT_FALSE(near.SetZoomLevel(3));
  EXPECT_FLOAT_EQ(near.Distance(), 154.0f);

  FeatureCamera far = AtDistance(300.0f);
  EXPECT_TRUE(far.SetZoomLevel(3));
  EXPECT_NEAR(far.Distance(), 155.0f, 1e-3);
  EXPECT_NEAR(far.eye.y, -155.0f, 1e-3);
  EXPECT_EQ(far.eye.x, 0.0f);
  EXPECT_EQ(far.eye.z, 0.0f);

  // With the eye on the target there is no view line to move along, so only the resulting distance
  // is checked.
  FeatureCamera onTarget = AtDistance(0.0f);  // no direction of its own: the default one
  EXPECT_TRUE(onTarget.SetZoomLevel(2));
  EXPECT_NEAR(onTarget.Distance(), 105.0f, 1e-3);
}

TEST(FeatureCamera, AnimatedMovesArriveInTheirFramesAndThenOrbit) {
  FeatureCamera camera;
  camera.eye = {10.0f, 20.0f, 30.0f};
  camera.lookAt = {1.0f, 1.0f, 1.0f};
  EXPECT_TRUE(camera.Reset());
  EXPECT_EQ(camera.framesLeft, 15);
  for (int i = 0; i < 14; ++i) EXPECT_FALSE(camera.TimerStep());
  EXPECT_TRUE(camera.TimerStep());
  EXPECT_NEAR(camera.eye.y, -400.0f, 1e-2);
  EXPECT_NEAR(camera.eye.z, 400.0f, 1e-2);
  EXPECT_NEAR(Length(camera.lookAt), 0.0f, 1e-4);

  // 0.2 seconds at 30 frames a second make 6 frames, and the returned 33 is the timer interval,
  // 1000 / 30 in whole milliseconds.
  EXPECT_EQ(camera.Animate(camera.lookAt, camera.eye, 0.2f, 30), 33);
  EXPECT_EQ(camera.framesLeft, 6);
  EXPECT_EQ(camera.Animate(camera.lookAt, camera.eye, 0.0f, 30), 33);  // never zero frames
  EXPECT_EQ(camera.framesLeft, 1);
  // Uses up the one frame left, since the orbit only turns the camera once no animated move is
  // pending.
  camera.TimerStep();

  const float height = camera.eye.z;
  camera.orbitSpeed = 3.14159265f / 2;
  camera.TimerStep();  // orbit: a quarter turn about the vertical
  // A quarter turn takes (0, -400) to (400, 0) in the horizontal plane; the height must not
  // change.
  EXPECT_NEAR(camera.eye.x, 400.0f, 1e-2);
  EXPECT_NEAR(camera.eye.y, 0.0f, 1e-2);
  EXPECT_FLOAT_EQ(camera.eye.z, height);
}

TEST(FeatureCamera, TheTwoDimensionalPairPlotIsNeverReset) {
  FeatureCamera camera;
  EXPECT_TRUE(camera.Set2DView());
  EXPECT_FALSE(camera.Set2DView());
  while (camera.framesLeft) camera.TimerStep();
  EXPECT_NEAR(camera.eye.x, 0.0f, 1e-3);
  EXPECT_NEAR(camera.eye.y, 0.0f, 1e-3);
  // The eye goes straight above the target but keeps the default distance, the length of (0, -400,
  // 400).
  EXPECT_NEAR(camera.eye.z, Length(Vec3{0, -400, 400}), 1e-2);
  EXPECT_EQ(camera.up, (Vec3{0, 1, 0}));
  camera.pairPlot = true;
  EXPECT_FALSE(camera.Reset());
  camera.pairPlot = false;
  EXPECT_TRUE(camera.Reset());
  EXPECT_TRUE(camera.Set3DView());
  EXPECT_EQ(camera.up, (Vec3{0, 0, 1}));
  EXPECT_TRUE(camera.view3D);
}

TEST(FeatureCamera, FittingNeverMovesCloserUnlessExactAndNeverOntoTheTarget) {
  FeatureCamera camera;
  const std::vector<Vec3> inView = {{10, 0, 0}, {-10, 5, 0}, {0, 0, 20}};
  // FitEye leaves the camera where it is, so one starting distance serves both comparisons.
  const float before = camera.Distance();
  EXPECT_NEAR(Length(camera.lookAt - *camera.FitEye(inView, 0.1f, false)), before, 1e-2);
  EXPECT_LT(Length(camera.lookAt - *camera.FitEye(inView, 0.1f, true)), before);
  EXPECT_FALSE(camera.FitEye({}, 0.1f, true).has_value());
  const std::vector<Vec3> atTarget = {{0, 0, 0}};
  EXPECT_NEAR(Length(*camera.FitEye(atTarget, 0.1f, true)), FeatureCamera::kMinimumDistance, 1e-5);
  const std::vector<Vec3> farOut = {{2000, 0, 0}};
  EXPECT_GT(Length(*camera.FitEye(farOut, 0.1f, false)), 2000.0f);
}

TEST(FeatureCamera, OrbitPanAndDollyKeepTheirLimits) {
  FeatureCamera camera;
  // The default eye stands 45 degrees up; one radian more, about 57, would pass 90, so the pitch
  // is dropped and the eye stays put.
  camera.Orbit(0.0f, -1.0f, false);  // one radian up: over the vertical, yaw only
  EXPECT_NEAR(camera.eye.y, -400.0f, 1e-2);
  EXPECT_NEAR(camera.eye.z, 400.0f, 1e-2);
  camera.Orbit(0.0f, 10.0f, true);  // a little down: allowed
  EXPECT_LT(camera.eye.z, 400.0f);
  EXPECT_NEAR(camera.Distance(), Length(Vec3{0, -400, 400}), 1e-2);

  camera.DollyByDrag(100000, 0);
  EXPECT_NEAR(camera.Distance(), 0.1f, 1e-4);

  FeatureCamera flat;
  flat.Set2DView();
  while (flat.framesLeft) flat.TimerStep();
  // In the flat view the target slides within its plane: x goes against the drag, y goes with it
  // and z stays 0.
  flat.Pan(3.0f, 4.0f, false);
  EXPECT_NEAR(flat.lookAt.x, -3.0f, 1e-3);
  EXPECT_NEAR(flat.lookAt.y, 4.0f, 1e-3);
  EXPECT_EQ(flat.lookAt.z, 0.0f);
}

TEST(FeatureCamera, LookingAtABoundaryStandsOffOneAndAHalfAxes) {
  FeatureCamera camera;
  camera.eye = {0, -100, 0};
  const Vec3 eye = camera.EyeForBoundary({0, 50, 0}, {0, 0, 20});
  // One and a half times the axis length of 20 is 30, so the eye stops at 50 - 30 = 20 on its own
  // side of the centre.
  EXPECT_NEAR(eye.y, 20.0f, 1e-3);
  camera.view3D = false;
  const Vec3 above = camera.EyeForBoundary({7, 50, 0}, {0, 0, 20});
  EXPECT_EQ(above.x, 7.0f);
  EXPECT_EQ(above.y, 50.0f);
}

}  // namespace
}  // namespace display
