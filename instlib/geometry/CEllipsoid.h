#pragma once
// An ellipsoid in the three-dimensional feature space: a centre and three semi-axis
// vectors (each vector's direction and length are one semi-axis). A unit is defined
// by one; the noise boundary is one too. The axes need not be orthogonal or ordered,
// except as the fits and SortAxes leave them.

#include <cstdint>

#include "instlib/geometry/CLeastSquaresFitter.h"
#include "instlib/geometry/CPointList.h"

class CEllipsoid {
 public:
  // valid = 0, the unit set, centre and axes zero.
  void Reset(int unit);
  // valid = 0, centre and axes zero; the unit stays.
  void Clear();
  // Copies the vectors and makes the ellipsoid valid; the unit stays.
  void Set(const float center[3], const float axis1[3], const float axis2[3], const float axis3[3]);
  void SetFromFloats(const float* center, const float* axis1, const float* axis2, const float* axis3);
  // From the 16-bit form (as a unit mapping carries it); makes the ellipsoid valid.
  void SetFromShorts(const int16_t center[3], const int16_t axis1[3], const int16_t axis2[3],
                     const int16_t axis3[3]);

  void GetCenter(float out[3]) const;
  void GetAxis1(float out[3]) const;
  void GetAxis2(float out[3]) const;
  void GetAxis3(float out[3]) const;
  // The 16-bit form: each component truncated toward zero, saturated to the 16-bit
  // range; NaN gives 0.
  void GetCenterShort(int16_t out[3]) const;
  void GetAxis1Short(int16_t out[3]) const;
  void GetAxis2Short(int16_t out[3]) const;
  void GetAxis3Short(int16_t out[3]) const;

  // True when the point lies inside or on the surface. An ellipsoid with a zero
  // axis contains no point.
  bool Contains(const float point[3]) const;
  // Stretches the axes so that the point lies just inside. An ellipsoid with a zero
  // axis cannot be stretched and stays as it is.
  void GrowToInclude(const float point[3]);
  // Longest axis first; the third axis becomes perpendicular to the first two
  // (right-handed) and keeps its length.
  void SortAxes();
  // Multiplies the three axes by the factor; the centre stays.
  void Scale(float factor);

  // Two-dimensional fit (in the x-y plane) around the points' centroid.
  void FitEllipse(CPointList points);
  // As FitEllipse, with the points' centroid already computed; the centroid
  // argument is not used (the list's own is).
  void FitEllipseToPoints(CPointList points, const float centroid[3]);
  // Three-dimensional fit around the points' centroid.
  void FitEllipsoid(CPointList points);
  // Three-dimensional fit with the given centre; the points are taken about the
  // list's own centroid, which must be computed.
  void FitToPoints(CPointList points, const float centroid[3]);

  float m_center[3] = {0.0f, 0.0f, 0.0f};
  float m_axis1[3] = {0.0f, 0.0f, 0.0f};
  float m_axis2[3] = {0.0f, 0.0f, 0.0f};
  float m_axis3[3] = {0.0f, 0.0f, 0.0f};
  int32_t m_valid = 0;  // 1 = defined, 0 = empty
  int32_t m_unit = 0;   // the unit it defines (255 for a noise boundary)
  CLeastSquaresFitter m_fitter;  // coefficients of the last plane fit

 private:
  float* Axis(int i) { return i == 0 ? m_axis1 : i == 1 ? m_axis2 : m_axis3; }
  const float* Axis(int i) const { return i == 0 ? m_axis1 : i == 1 ? m_axis2 : m_axis3; }
  // Projections t_i = (point - centre) . axis_i / |axis_i|^2; false for a zero axis.
  bool Coordinates(const float point[3], double t[3]) const;
  void SetLengthsFromFocalSum(const CPointList& rotated, bool threeD);
};
