#include "instlib/geometry/CEllipsoid.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "instlib/geometry/qzVector3.h"

namespace {

double Dot(const float a[3], const float b[3]) {
  return double(a[0]) * b[0] + double(a[1]) * b[1] + double(a[2]) * b[2];
}

double Length(const float v[3]) { return std::sqrt(Dot(v, v)); }

// Scales v to unit length; a zero vector stays zero.
void Normalise(float v[3]) {
  const double length = Length(v);
  if (length == 0.0) return;
  for (int i = 0; i < 3; ++i) v[i] = static_cast<float>(v[i] / length);
}

void Cross(const float a[3], const float b[3], float out[3]) {
  const float x = a[1] * b[2] - a[2] * b[1];
  const float y = a[2] * b[0] - a[0] * b[2];
  const float z = a[0] * b[1] - a[1] * b[0];
  qzMakeVector3(out, x, y, z);
}

// Truncation toward zero into the 16-bit range. A float outside the range of the
// integer type must not be converted directly, so the value is clamped first.
int16_t ToShort(float value) {
  if (std::isnan(value)) return 0;
  const float clamped = std::clamp(std::trunc(value), float(std::numeric_limits<int16_t>::min()),
                                   float(std::numeric_limits<int16_t>::max()));
  return static_cast<int16_t>(clamped);
}

void ToShorts(const float in[3], int16_t out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = ToShort(in[i]);
}

void FromShorts(const int16_t in[3], float out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = in[i];
}

// The axis scale when growing: just beyond the factor that puts the point on the surface
// (a relative amount).
constexpr float kGrowMargin = 0.00001f;
// Below this squared coordinate an axis is taken to have no share in the point.
constexpr double kNegligibleShare = 0.00001;

// Every fitted semi-axis is at least this long.
constexpr float kMinimumSemiAxis = 10.0f;
// A cloud whose largest focal sum stays below the first value gets the second.
constexpr float kSmallFocalSum = 20.0f;
constexpr float kDefaultFocalSum = 100.0f;

}  // namespace

void CEllipsoid::Reset(int unit) {
  Clear();
  m_unit = unit;
}

void CEllipsoid::Clear() {
  m_valid = 0;
  for (float* v : {m_center, m_axis1, m_axis2, m_axis3}) FillVector3(v, 0.0f);
}

void CEllipsoid::Set(const float center[3], const float axis1[3], const float axis2[3],
                     const float axis3[3]) {
  qzMakeVector3Copy(m_center, center);
  qzMakeVector3Copy(m_axis1, axis1);
  qzMakeVector3Copy(m_axis2, axis2);
  qzMakeVector3Copy(m_axis3, axis3);
  m_valid = 1;
}

void CEllipsoid::SetFromFloats(const float* center, const float* axis1, const float* axis2,
                               const float* axis3) {
  Set(center, axis1, axis2, axis3);
}

void CEllipsoid::SetFromShorts(const int16_t center[3], const int16_t axis1[3],
                               const int16_t axis2[3], const int16_t axis3[3]) {
  FromShorts(center, m_center);
  FromShorts(axis1, m_axis1);
  FromShorts(axis2, m_axis2);
  FromShorts(axis3, m_axis3);
  m_valid = 1;
}

void CEllipsoid::GetCenter(float out[3]) const { qzMakeVector3Copy(out, m_center); }
void CEllipsoid::GetAxis1(float out[3]) const { qzMakeVector3Copy(out, m_axis1); }
void CEllipsoid::GetAxis2(float out[3]) const { qzMakeVector3Copy(out, m_axis2); }
void CEllipsoid::GetAxis3(float out[3]) const { qzMakeVector3Copy(out, m_axis3); }
void CEllipsoid::GetCenterShort(int16_t out[3]) const { ToShorts(m_center, out); }
void CEllipsoid::GetAxis1Short(int16_t out[3]) const { ToShorts(m_axis1, out); }
void CEllipsoid::GetAxis2Short(int16_t out[3]) const { ToShorts(m_axis2, out); }
void CEllipsoid::GetAxis3Short(int16_t out[3]) const { ToShorts(m_axis3, out); }

bool CEllipsoid::Coordinates(const float point[3], double t[3]) const {
  const float d[3] = {point[0] - m_center[0], point[1] - m_center[1], point[2] - m_center[2]};
  for (int i = 0; i < 3; ++i) {
    const double squaredLength = Dot(Axis(i), Axis(i));
    if (!(squaredLength > 0.0)) return false;
    t[i] = Dot(d, Axis(i)) / squaredLength;
  }
  return true;
}

bool CEllipsoid::Contains(const float point[3]) const {
  double t[3];
  if (!Coordinates(point, t)) return false;
  return t[0] * t[0] + t[1] * t[1] + t[2] * t[2] <= 1.0;
}

void CEllipsoid::GrowToInclude(const float point[3]) {
  double t[3];
  if (!Coordinates(point, t)) return;
  const double squares[3] = {t[0] * t[0], t[1] * t[1], t[2] * t[2]};
  const double q = squares[0] + squares[1] + squares[2];
  if (q <= 1.0) return;

  // The excess is taken off the squared coordinates in proportion to their squares,
  // so that the reduced squares add up to 1; each axis then stretches by the ratio.
  const double excess = q - 1.0;
  const double fourthPowers = squares[0] * squares[0] + squares[1] * squares[1] + squares[2] * squares[2];
  double factors[3];
  bool proportional = true;
  for (int i = 0; i < 3 && proportional; ++i) {
    if (squares[i] < kNegligibleShare) {
      factors[i] = 1.0 / (1.0 + kGrowMargin);  // with the margin below: unchanged
      continue;
    }
    const double reduced = squares[i] - squares[i] * squares[i] / fourthPowers * excess;
    proportional = reduced > 0.0;
    if (proportional) factors[i] = std::sqrt(squares[i] / reduced);
  }
  // When one axis would have to give up more than its whole share (for example
  // squared coordinates 4, 1, 1), the proportional split has no answer: stretch all
  // three axes alike, which always takes the point in.
  if (!proportional) std::fill(factors, factors + 3, std::sqrt(q));
  // The margin is relative: beside a large factor a fixed one is lost to float rounding.
  for (int i = 0; i < 3; ++i) qzScaleVector3(Axis(i), Axis(i), static_cast<float>(factors[i] * (1.0 + kGrowMargin)));
}

void CEllipsoid::SortAxes() {
  auto longer = [this](int i, int j) { return Dot(Axis(i), Axis(i)) > Dot(Axis(j), Axis(j)); };
  auto swap = [this](int i, int j) { std::swap_ranges(Axis(i), Axis(i) + 3, Axis(j)); };
  if (longer(1, 0)) swap(0, 1);
  if (longer(2, 1)) swap(1, 2);
  if (longer(1, 0)) swap(0, 1);

  float normal[3];
  Cross(m_axis1, m_axis2, normal);
  const double normalLength = Length(normal);
  // Parallel or zero first axes span no plane: the third axis then stays as it is.
  if (normalLength == 0.0) return;
  const double scale = Length(m_axis3) / normalLength;
  for (int i = 0; i < 3; ++i) m_axis3[i] = static_cast<float>(normal[i] * scale);
}

void CEllipsoid::Scale(float factor) {
  for (int i = 0; i < 3; ++i) qzScaleVector3(Axis(i), Axis(i), factor);
}

void CEllipsoid::FitEllipse(CPointList points) {
  points.ComputeCentroid();
  const float centroid[3] = {points.Centroid()[0], points.Centroid()[1], points.Centroid()[2]};
  FitEllipseToPoints(std::move(points), centroid);
}

void CEllipsoid::FitEllipsoid(CPointList points) {
  points.ComputeCentroid();
  const float centroid[3] = {points.Centroid()[0], points.Centroid()[1], points.Centroid()[2]};
  FitToPoints(std::move(points), centroid);
}

// The points are rotated so that the fitted direction is the x axis. The ellipse
// with its foci at (+-e, 0) on that axis and the largest focal sum s over the points
// encloses every point in the x-y plane; its semi-axes are s / 2 and
// sqrt(s^2 - 4 e^2) / 2.
void CEllipsoid::SetLengthsFromFocalSum(const CPointList& rotated, bool threeD) {
  const float e = rotated.EstimateFocalDistance();
  const float focus1[3] = {e, 0.0f, 0.0f}, focus2[3] = {-e, 0.0f, 0.0f};
  float s = rotated.MaxFocalSum(focus1, focus2);
  if (s < kSmallFocalSum) s = kDefaultFocalSum;
  // s >= 2e holds for every point; rounding must not turn the square root into NaN.
  const float h = std::sqrt(std::max(0.0f, s * s - 4.0f * e * e)) / 2.0f;
  qzScaleVector3(m_axis1, m_axis1, std::max(kMinimumSemiAxis, s / 2.0f));
  qzScaleVector3(m_axis2, m_axis2, std::max(kMinimumSemiAxis, h));
  if (threeD) qzScaleVector3(m_axis3, m_axis3, std::max(kMinimumSemiAxis, h));
  m_valid = 1;
}

void CEllipsoid::FitEllipseToPoints(CPointList points, const float /*centroid*/[3]) {
  qzMakeVector3Copy(m_center, points.Centroid());
  float d[3];
  m_fitter.FitLine(points, d);
  points.CenterOnCentroid();
  points.RotateXY(d[0], d[1]);

  qzMakeVector3(m_axis1, d[0], d[1], 0.0f);
  qzMakeVector3(m_axis2, d[1], -d[0], 0.0f);
  qzMakeVector3(m_axis3, 0.0f, 0.0f, 1.0f);
  for (float* axis : {m_axis1, m_axis2, m_axis3}) Normalise(axis);
  SetLengthsFromFocalSum(points, false);
}

void CEllipsoid::FitToPoints(CPointList points, const float centroid[3]) {
  qzMakeVector3Copy(m_center, centroid);
  float n[3];
  m_fitter.FitPlane(points, n);

  // Horizontal direction of the plane's tilt. A level plane (every flat cloud, whose
  // normal is the z axis) has none: then there is no turn in x-y at all.
  float u[3] = {-n[1], n[0], 0.0f};
  if (Length(u) < 1e-6) qzMakeVector3(u, 1.0f, 0.0f, 0.0f);
  Normalise(u);
  const float tiltCos = n[2];
  const float tiltSin = std::sqrt(std::max(0.0f, 1.0f - n[2] * n[2]));

  // Turn the points so that the fitted plane becomes the x-y plane.
  points.CenterOnCentroid();
  points.RotateXY(u[0], u[1]);
  points.RotateYZ(tiltCos, tiltSin);

  float d[3];
  m_fitter.FitLine(points, d);
  points.RotateXY(d[0], d[1]);

  // The direction carried back into the original frame.
  const float y1 = d[1] * tiltCos, z1 = d[1] * tiltSin;
  qzMakeVector3(m_axis1, d[0] * u[0] - y1 * u[1], d[0] * u[1] + y1 * u[0], z1);
  Cross(m_axis1, n, m_axis2);
  qzMakeVector3Copy(m_axis3, n);
  for (float* axis : {m_axis1, m_axis2, m_axis3}) Normalise(axis);
  SetLengthsFromFocalSum(points, true);
}
