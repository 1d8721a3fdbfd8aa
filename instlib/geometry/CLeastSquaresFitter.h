#pragma once
// Least-squares line and plane fits through feature-space points, as the ellipsoid
// fits use them. The fitter keeps the coefficients of its last plane fit.

#include "instlib/geometry/CPointList.h"

class CLeastSquaresFitter {
 public:
  // Unit direction (x, y, 0) of the least-squares line through the points in the
  // x-y plane: the regression of the minor coordinate on the dominant one. Points
  // without spread in either coordinate (fewer than two distinct points) give (1, 0, 0).
  void FitLine(const CPointList& points, float direction[3]) const;
  // Least-squares plane z = c + a x + b y; keeps (c, a, b) and gives the unit
  // normal (-a, -b, 1) / length. Where the points do not determine a coefficient
  // (all x equal, all y equal, all on one line) it is taken as 0, so a degenerate
  // cloud gets a plane parallel to the x-y plane.
  void FitPlane(const CPointList& points, float normal[3]);
  // True when the absolute y coordinates add up to more than the absolute x ones.
  bool IsYDominant(const CPointList& points) const;

  float c = 0.0f, a = 0.0f, b = 0.0f;
};
static_assert(sizeof(CLeastSquaresFitter) == 12);
