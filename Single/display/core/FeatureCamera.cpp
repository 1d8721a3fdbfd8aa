/*
 * Moves an eye around a look-at point. Orbit, Pan, Dolly and SetZoomLevel act at once, while Reset
 * and the view switches set up a straight-line move through Animate, which TimerStep plays one
 * frame per call. With no move pending, the same tick orbits instead. FitEye and EyeForBoundary
 * only compute an eye and leave the camera as it is.
 */
#include "Single/display/core/FeatureCamera.h"

#include <algorithm>
#include <cmath>

namespace display {

namespace {
constexpr float kDragScale = 0.007f;  // radians per pixel of an orbit drag
constexpr float kMoveScale = 0.06f;   // pan and dolly: per pixel and square root of the distance
// Its distance from the origin, about 565.7, equals the height of the 2-D home position, so both
// homes share a zoom level.
const Vec3 kHomeEye{0.0f, -400.0f, 400.0f};
}  // namespace

int FeatureCamera::ZoomLevel() const {
  const float d = Distance();
  if (!(d >= 6.0f)) return 0;
  return static_cast<int>((d - 5.0f) / 50.0f);
}

Vec3 FeatureCamera::ViewDirection() const {
  const Vec3 v = lookAt - eye;
  if (Length(v) > 0.0f) return Unit(v);
  // With no line of sight left, the fallback is the direction of the view's home position, so
  // callers still get a unit vector.
  return view3D ? Unit(Vec3{0.0f, 1.0f, -1.0f}) : Vec3{0.0f, 0.0f, -1.0f};
}

bool FeatureCamera::SetZoomLevel(int level) {
  const float d = Distance();
  const float target = 50.0f * float(level) + 5.0f;
  if (d >= target - 1.0f && d <= target + 1.0f) return false;
  eye = lookAt - ViewDirection() * std::max(target, kMinimumDistance);
  return true;
}

int FeatureCamera::Animate(const Vec3& targetLookAt, const Vec3& targetEye, float seconds, int framesPerSecond) {
  framesPerSecond = std::max(framesPerSecond, 1);
  // At least one frame keeps the division below valid. Half a second at 30 frames gives 15 steps
  // and a period of 33 ms.
  framesLeft = std::max(static_cast<int>(float(framesPerSecond) * seconds), 1);
  const float share = 1.0f / float(framesLeft);
  eyeStep = (targetEye - eye) * share;
  lookAtStep = (targetLookAt - lookAt) * share;
  return 1000 / framesPerSecond;
}

bool FeatureCamera::Reset() {
  if (view3D) {
    Animate(Vec3{}, kHomeEye, 0.5f, 30);
    return true;
  }
  if (pairPlot) return false;
  Animate(Vec3{}, Vec3{0.0f, 0.0f, std::sqrt(320000.0f)}, 0.5f, 30);
  return true;
}

bool FeatureCamera::TimerStep() {
  if (framesLeft >= 1) {
    lookAt += lookAtStep;
    eye += eyeStep;
    --framesLeft;
    return framesLeft == 0;
  }
  RotateEyeAboutVertical(orbitSpeed);
  return false;
}

void FeatureCamera::RotateEyeAboutVertical(float angle) {
  const Vec3 offset = eye - lookAt;
  const float c = std::cos(angle), s = std::sin(angle);
  eye = lookAt + Vec3{offset.x * c - offset.y * s, offset.x * s + offset.y * c, offset.z};
}

void FeatureCamera::Orbit(float dx, float dy, bool scaled) {
  RotateEyeAboutVertical(scaled ? dx * kDragScale : dx);
  const Vec3 toTarget = lookAt - eye;
  const float r = Length(toTarget);
  if (r <= 0.0f) return;
  const Vec3 n = toTarget * (1.0f / r);
  // This is the part of up at right angles to the view, so mixing it with n by sine and cosine
  // tilts the view and keeps the distance r.
  const Vec3 w = Unit(Cross(Cross(n, up), n));
  const float pitch = scaled ? dy * kDragScale : dy;
  const Vec3 v = (w * std::sin(pitch) + n * std::cos(pitch)) * r;
  // A pitch that would carry the view over the vertical keeps the yaw alone.
  if (v.x * n.x + v.y * n.y > 0.0f) eye = lookAt - v;
}

void FeatureCamera::Pan(float dx, float dy, bool scaled) {
  const Vec3 d = lookAt - eye;
  const Vec3 right = Unit(Cross(d, up));
  const Vec3 cameraUp = Unit(Cross(right, d));
  if (scaled) {
    // Speed grows with the square root of the distance: at 400 a pixel moves 20 * 0.06 = 1.2
    // units.
    const float k = std::sqrt(Length(d)) * kMoveScale;
    dx *= k;
    dy *= k;
  }
  Vec3 offset = right * -dx + cameraUp * dy;
  if (!view3D) offset.z = 0.0f;
  eye += offset;
  lookAt += offset;
}

void FeatureCamera::Dolly(float amount, bool scaled) {
  const float d = Distance();
  const Vec3 u = ViewDirection();
  float next = d - (scaled ? std::sqrt(d) * amount * kMoveScale : amount);
  // The limit stops the eye short of the look-at point, so a large amount cannot carry it through
  // to the other side.
  if (!(next >= kMinimumDistance)) next = kMinimumDistance;
  eye = lookAt - u * next;
}

void FeatureCamera::DollyByDrag(int dx, int dy) { Dolly(float(dx - dy), true); }

bool FeatureCamera::Set2DView() {
  if (!view3D) return false;
  const Vec3 target = lookAt + Vec3{0.0f, 0.0f, Distance()};
  // The view now runs along z, so up has to leave that axis or the cross products in Pan and
  // FitEye would vanish.
  up = {0.0f, 1.0f, 0.0f};
  Animate(lookAt, target, 0.5f, 30);
  view3D = false;
  return true;
}

bool FeatureCamera::Set3DView() {
  if (view3D) return false;
  // Dividing by the root of 2 keeps the distance: a height of 565.7 becomes an offset of 400 back
  // and 400 up.
  const float d = Distance() / std::sqrt(2.0f);
  const Vec3 target = lookAt + Vec3{0.0f, -d, d};
  // A first small step off the vertical, so the view never looks along its up vector.
  eye = eye * 0.99f + target * 0.01f;
  up = {0.0f, 0.0f, 1.0f};
  Animate(lookAt, target, 0.5f, 30);
  view3D = true;
  return true;
}

std::optional<Vec3> FeatureCamera::FitEye(std::span<const Vec3> points, float margin, bool exact) const {
  if (points.empty()) return std::nullopt;
  const Vec3 u = ViewDirection();
  const Vec3 r = Unit(Cross(u, up));
  const Vec3 q = Cross(r, u);
  const float f = 1.0f / std::tan((1.0f - margin) * kQuarterTurn);
  // Starting from the current distance lets the eye only back away; an exact fit may also come
  // closer.
  float distance = exact ? 0.0f : Distance();
  for (const Vec3& p : points) {
    const Vec3 v = p - lookAt;
    const float along = Dot(v, u);
    // A point fits when its sideways offset times f is at most its depth, distance + along. With f
    // = 1, a point 100 aside and 30 nearer the eye needs 130.
    distance = std::max({distance, std::fabs(Dot(v, r)) * f - along, std::fabs(Dot(v, q)) * f - along});
  }
  // Never onto the look-at point: the camera would lose its direction.
  if (!(distance >= kMinimumDistance)) distance = kMinimumDistance;
  return lookAt - u * distance;
}

Vec3 FeatureCamera::EyeForBoundary(const Vec3& centre, const Vec3& axis1) const {
  Vec3 toCentre = centre - eye;
  if (!(Length(toCentre) > 0.0f)) toCentre = ViewDirection();
  Vec3 next = centre - Unit(toCentre) * (1.5f * Length(axis1));
  // Looking straight down needs the eye above the centre, so only the computed height is kept.
  if (!view3D) {
    next.x = centre.x;
    next.y = centre.y;
  }
  return next;
}

}  // namespace display
