#include "instlib/geometry/qzVector3.h"

#include <algorithm>
#include <cmath>

namespace {

// Each plane rotation is done in double precision from the current single-precision
// components, and the result is rounded back before the next one.
void RotateAboutX(float v[3], double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  const double y = v[1], z = v[2];
  v[1] = static_cast<float>(y * c - z * s);
  v[2] = static_cast<float>(z * c + y * s);
}

void RotateAboutY(float v[3], double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  const double x = v[0], z = v[2];
  v[0] = static_cast<float>(x * c + z * s);
  v[2] = static_cast<float>(z * c - x * s);
}

void RotateAboutZ(float v[3], double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  const double x = v[0], y = v[1];
  v[0] = static_cast<float>(x * c - y * s);
  v[1] = static_cast<float>(y * c + x * s);
}

double SquaredDistance(const float a[3], const double b[3]) {
  double sum = 0.0;
  for (int i = 0; i < 3; ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
  return sum;
}

constexpr float kUnitX[3] = {1.0f, 0.0f, 0.0f};
constexpr float kUnitY[3] = {0.0f, 1.0f, 0.0f};
constexpr float kUnitZ[3] = {0.0f, 0.0f, 1.0f};

}  // namespace

float* qzScaleVector3(const float in[3], float out[3], float s) {
  for (int i = 0; i < 3; ++i) out[i] = s * in[i];
  return out;
}

double qzSignedAngle(const float a[3], const float b[3], const float axis[3]) {
  // Lengths and the dot product in double precision: small angles come from an
  // arc cosine near 1, where single precision would lose them.
  double la = 0.0, lb = 0.0;
  for (int i = 0; i < 3; ++i) {
    la += double(a[i]) * a[i];
    lb += double(b[i]) * b[i];
  }
  if (la == 0.0 || lb == 0.0) return 0.0;  // no direction, no angle
  la = std::sqrt(la);
  lb = std::sqrt(lb);
  double unitA[3], unitB[3], dot = 0.0;
  for (int i = 0; i < 3; ++i) {
    unitA[i] = a[i] / la;
    unitB[i] = b[i] / lb;
    dot += unitA[i] * unitB[i];
  }
  const double angle = std::acos(std::max(std::min(dot, 1.0), -1.0));

  float plus[3], minus[3];
  for (int i = 0; i < 3; ++i) plus[i] = minus[i] = static_cast<float>(unitA[i]);
  qzRotateVector3AroundAxis(angle, plus, axis);
  qzRotateVector3AroundAxis(-angle, minus, axis);
  return SquaredDistance(minus, unitB) > SquaredDistance(plus, unitB) ? angle : -angle;
}

void qzRotateVector3(float v[3], float ax, float ay, float az) {
  RotateAboutX(v, ax);
  RotateAboutY(v, ay);
  RotateAboutZ(v, az);
}

void qzAxesToAngles(float xAxis[3], const float /*yAxis*/[3], float zAxis[3],
                    float* ax, float* ay, float* az) {
  // The axes were made by rotating about x, then y, then z; so the rotations come
  // off in the reverse order: z first (seen in the x axis' x-y projection), then y
  // (the x axis' x-z projection), and x last (the z axis' y-z projection).
  float projected[3] = {xAxis[0], xAxis[1], 0.0f};
  const double undoZ = qzSignedAngle(projected, kUnitX, kUnitZ);
  RotateAboutZ(xAxis, undoZ);
  RotateAboutZ(zAxis, undoZ);

  qzMakeVector3(projected, xAxis[0], 0.0f, xAxis[2]);
  const double undoY = qzSignedAngle(projected, kUnitX, kUnitY);
  RotateAboutY(xAxis, undoY);
  RotateAboutY(zAxis, undoY);

  qzMakeVector3(projected, 0.0f, zAxis[1], zAxis[2]);
  const double undoX = qzSignedAngle(projected, kUnitZ, kUnitX);
  RotateAboutX(xAxis, undoX);
  RotateAboutX(zAxis, undoX);

  *ax = static_cast<float>(-undoX);
  *ay = static_cast<float>(-undoY);
  *az = static_cast<float>(-undoZ);
}

void qzRotateVector3AroundAxis(double angle, float v[3], const float axis[3]) {
  const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
  const float ux = axis[0], uy = axis[1], uz = axis[2];
  // The products of axis components are formed in single precision.
  const float xx = ux * ux, yy = uy * uy, zz = uz * uz;
  const float xy = ux * uy, xz = ux * uz, yz = uy * uz;
  const double x = v[0], y = v[1], z = v[2];
  v[0] = static_cast<float>((t * xx + c) * x + (t * xy - uz * s) * y + (t * xz + uy * s) * z);
  v[1] = static_cast<float>((t * xy + uz * s) * x + (t * yy + c) * y + (t * yz - ux * s) * z);
  v[2] = static_cast<float>((t * xz - uy * s) * x + (t * yz + ux * s) * y + (t * zz + c) * z);
}

float* qzMakeVector3(float v[3], float x, float y, float z) {
  v[0] = x;
  v[1] = y;
  v[2] = z;
  return v;
}

float* qzMakeVector3Copy(float dst[3], const float src[3]) {
  return qzMakeVector3(dst, src[0], src[1], src[2]);
}

void FillVector3(float v[3], float value) { qzMakeVector3(v, value, value, value); }

float* ScaleVector3InPlace(float v[3], float out[3], float s) {
  qzScaleVector3(v, v, s);
  return qzMakeVector3Copy(out, v);
}

float* ScaleVector3ByDouble(float v[3], float out[3], double s) {
  for (int i = 0; i < 3; ++i) v[i] = static_cast<float>(v[i] * s);
  return qzMakeVector3Copy(out, v);
}
