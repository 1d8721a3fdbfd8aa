#include "instlib/geometry/CLeastSquaresFitter.h"

#include <cmath>

#include "instlib/geometry/qzVector3.h"

namespace {

// n Σu² - (Σu)² and n Σuv - Σv Σu for the regression of v on u (sums in double).
struct Regression {
  double spread = 0.0, covariance = 0.0;
};

Regression Regress(const CPointList& points, bool uIsY) {
  double su = 0.0, sv = 0.0, suu = 0.0, suv = 0.0;
  for (const CPointList::Point& p : points.Points()) {
    const double u = uIsY ? p.y : p.x, v = uIsY ? p.x : p.y;
    su += u;
    sv += v;
    suu += u * u;
    suv += u * v;
  }
  const double n = points.Count();
  return {n * suu - su * su, n * suv - sv * su};
}

}  // namespace

bool CLeastSquaresFitter::IsYDominant(const CPointList& points) const {
  double sx = 0.0, sy = 0.0;
  for (const CPointList::Point& p : points.Points()) {
    sx += std::fabs(p.x);
    sy += std::fabs(p.y);
  }
  return sy > sx;
}

void CLeastSquaresFitter::FitLine(const CPointList& points, float direction[3]) const {
  bool yDominant = IsYDominant(points);
  Regression r = Regress(points, yDominant);
  if (r.spread == 0.0) {
    // No spread along the dominant coordinate (a vertical line, or a single point):
    // regress on the other one instead of dividing by zero.
    yDominant = !yDominant;
    r = Regress(points, yDominant);
  }
  const double dx = yDominant ? r.covariance : r.spread;
  const double dy = yDominant ? r.spread : r.covariance;
  const double length = std::sqrt(dx * dx + dy * dy);
  if (length == 0.0) {
    qzMakeVector3(direction, 1.0f, 0.0f, 0.0f);
    return;
  }
  qzMakeVector3(direction, static_cast<float>(dx / length), static_cast<float>(dy / length), 0.0f);
}

void CLeastSquaresFitter::FitPlane(const CPointList& points, float normal[3]) {
  double sx = 0, sy = 0, sz = 0, sxx = 0, syy = 0, sxy = 0, sxz = 0, syz = 0;
  for (const CPointList::Point& p : points.Points()) {
    const double x = p.x, y = p.y, z = p.z;
    sx += x;
    sy += y;
    sz += z;
    sxx += x * x;
    syy += y * y;
    sxy += x * y;
    sxz += x * z;
    syz += y * z;
  }
  const double n = points.Count();
  const double A = sx * sx - n * sxx;  // 0 when all x are equal
  const double B = n * sxy - sy * sx;  // 0 when x and y are uncorrelated
  const double C = sz * sx - n * sxz;
  const double E = sy * sy - n * syy;  // 0 when all y are equal
  const double F = n * syz - sz * sy;
  const double divisor = (A != 0.0 && B != 0.0) ? B / A - E / B : 0.0;

  double fb = 0.0, fa = 0.0;
  if (divisor != 0.0) {
    fb = static_cast<float>((F / B - C / A) / divisor);
    fa = static_cast<float>((fb * B + C) / A);
  } else if (A != 0.0 && B == 0.0) {
    // x and y uncorrelated: the two slopes are independent regressions.
    fa = static_cast<float>(C / A);
    fb = E != 0.0 ? static_cast<float>(-F / E) : 0.0;
  } else if (A == 0.0) {
    // No spread in x: the slope in x is undetermined; the one in y may still be.
    fb = E != 0.0 ? static_cast<float>(-F / E) : 0.0;
  }
  // Otherwise the points lie on one line in x-y and the plane through it is
  // undetermined: keep it level.
  b = static_cast<float>(fb);
  a = static_cast<float>(fa);
  c = n > 0.0 ? static_cast<float>((sz - a * sx - b * sy) / n) : 0.0f;

  const double length = std::sqrt(double(a) * a + double(b) * b + 1.0);
  qzMakeVector3(normal, static_cast<float>(-a / length), static_cast<float>(-b / length),
                static_cast<float>(1.0 / length));
}
