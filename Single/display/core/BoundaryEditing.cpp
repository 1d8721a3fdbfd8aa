/*
 * Edits ellipsoids held as a centre and three axis vectors. ManipulateBoundary turns the two ends
 * of a mouse drag into scene points and applies their difference as a turn, a scale or a move. The
 * other functions exchange units with the owner's records, sort boundaries by distance from the
 * eye, and cluster points: RunClusterModel fills the model, and UnitsFromGroups fits ellipsoids to
 * groups of points. No state is kept between calls, so a drag step starts from the ellipsoid it is
 * given.
 */
#include "Single/display/core/BoundaryEditing.h"

#include "instlib/geometry/qzUnitMappingEllipsoid.h"
#include "instlib/geometry/qzVector3.h"

#include <algorithm>
#include <cmath>

namespace display {

namespace {

void LoadAxes(const CEllipsoid& e, Vec3 axes[3]) {
  axes[0] = Vec3::From(e.m_axis1);
  axes[1] = Vec3::From(e.m_axis2);
  axes[2] = Vec3::From(e.m_axis3);
}

void StoreAxes(CEllipsoid& e, const Vec3 axes[3]) {
  axes[0].To(e.m_axis1);
  axes[1].To(e.m_axis2);
  axes[2].To(e.m_axis3);
}

float SignedAngle(const Vec3& a, const Vec3& b, const Vec3& axis) {
  float fa[3], fb[3], fk[3];
  a.To(fa);
  b.To(fb);
  axis.To(fk);
  return static_cast<float>(qzSignedAngle(fa, fb, fk));
}

void RotateAxes(Vec3 axes[3], std::initializer_list<int> which, float angle, const Vec3& k) {
  const float c = std::cos(angle), s = std::sin(angle);
  for (int i : which) axes[i] = RotateVector3AroundAxis(c, s, axes[i], k);
}

}  // namespace

bool HasZeroAxis(const CEllipsoid& e) {
  // The negated comparison also catches a NaN length, which a test for equality with 0 would let
  // through.
  for (const float* axis : {e.m_axis1, e.m_axis2, e.m_axis3})
    if (!(Length(Vec3::From(axis)) > 0.0f)) return true;
  return false;
}

bool UnprojectToAxis(IUnprojector& unprojector, int x, int y, const Vec3& viewDirection, const Vec3& centre,
                     const Vec3& axis, Vec3& out) {
  // The mouse ray is met with the plane that holds the axis and faces the viewer most squarely:
  // its normal is the view direction less the part along the axis. Projecting the hit on the axis
  // makes the result an offset from the centre, not a scene point.
  const Vec3 a = Unit(axis);
  const Vec3 m = Unit(viewDirection - a * Dot(viewDirection, a));
  Vec3 p;
  if (!unprojector.UnprojectToPlane(x, y, centre, m, p)) return false;
  out = a * Dot(p - centre, a);
  return true;
}

bool ManipulateBoundary(CEllipsoid& e, int handle, const Vec3& u, int x0, int y0, int x1, int y1,
                        IUnprojector& unprojector) {
  if (!e.m_valid || handle < 2 || handle > 13 || HasZeroAxis(e)) return false;
  const Vec3 c = Vec3::From(e.m_center);
  Vec3 axes[3];
  LoadAxes(e, axes);
  Vec3 p0, p1;
  // Fills p0 and p1 with scene points, whereas alongAxis fills them with offsets from the centre.
  // Their difference means the same in both cases, but only the points from here may have c
  // subtracted.
  auto inPlane = [&](const Vec3& normal) {
    return unprojector.UnprojectToPlane(x0, y0, c, normal, p0) && unprojector.UnprojectToPlane(x1, y1, c, normal, p1);
  };
  auto alongAxis = [&](const Vec3& axis) {
    return UnprojectToAxis(unprojector, x0, y0, u, c, axis, p0) && UnprojectToAxis(unprojector, x1, y1, u, c, axis, p1);
  };
  switch (handle) {
    case 2:
    case 3:
    case 4:
    case 5: {
      // Free rotation about the view, or about axis 3, 1, 2 (the other two turn).
      static const int kPivot[4] = {-1, 2, 0, 1};
      // Handle 3 gives pivot 2, so axis 3 stays fixed and the axes at indices 0 and 1 turn about
      // it.
      const int pivot = kPivot[handle - 2];
      const Vec3 k = pivot < 0 ? u : Unit(axes[pivot]);
      if (!inPlane(k)) return false;
      const float angle = SignedAngle(p0 - c, p1 - c, k);
      if (pivot < 0)
        RotateAxes(axes, {0, 1, 2}, angle, k);
      else
        RotateAxes(axes, {(pivot + 1) % 3, (pivot + 2) % 3}, angle, k);
      StoreAxes(e, axes);
      return true;
    }
    case 6: {
      if (!inPlane(u)) return false;
      // The drag length is measured against axis 1: with an axis of 10, a drag of 2 scene units
      // gives q = 0.2 and a factor of 1.2 or 0.8.
      const float q = Length(p1 - p0) / Length(axes[0]);
      // The pixel direction picks the sign: right or up grows, left or down shrinks. A shrink with
      // q of 1 or more is refused, as its factor would be zero or negative.
      if ((x1 - x0) - (y1 - y0) > 0)
        e.Scale(1.0f + q);
      else if (q < 1.0f)
        e.Scale(1.0f - q);
      else
        return false;
      return true;
    }
    case 7:
    case 8:
    case 9: {
      Vec3& axis = axes[handle - 7];
      if (!alongAxis(axis)) return false;
      const Vec3 candidate = axis + p1 - p0;
      // A drag through the centre would flip the axis, so it falls back to length 1 in its old
      // direction. With length 10 and a drag of -12 the candidate points backwards and the axis
      // becomes 1 long, never 0.
      axis = Dot(candidate, axis) > 0.0f ? candidate : Unit(axis);
      StoreAxes(e, axes);
      return true;
    }
    case 10:
      if (!inPlane(u)) return false;
      (c + p1 - p0).To(e.m_center);
      return true;
    default:  // 11 to 13
      if (!alongAxis(axes[handle - 11])) return false;
      (c + p1 - p0).To(e.m_center);
      return true;
  }
}

void UnitsFromRecords(const qzMANUALUNITMAPPING records[5], CEllipsoid units[5]) {
  for (int i = 0; i < 5; ++i) {
    units[i].Clear();
    if (records[i].valid != 0) qzEllipsoidFromUnitMapping(records[i], units[i]);
  }
}

void UnitsToRecords(const CEllipsoid units[5], qzMANUALUNITMAPPING records[5]) {
  for (int i = 0; i < 5; ++i) {
    // The valid flag is written for each unit, but an invalid one leaves the rest of its record as
    // it was.
    records[i].valid = units[i].m_valid ? 1u : 0u;
    if (!units[i].m_valid) continue;
    qzEllipsoidToUnitMapping(units[i], records[i]);
    records[i].phi = 0;
  }
}

std::vector<int> BoundaryDrawOrder(const CEllipsoid boundaries[kBoundaryCount], const Vec3& eye, bool noiseShown) {
  auto distance2 = [&](int i) {
    const Vec3 d = Vec3::From(boundaries[i].m_center) - eye;
    return Dot(d, d);
  };
  std::vector<int> order;
  if (noiseShown && boundaries[0].m_valid) order.push_back(0);
  for (int i = 1; i < kBoundaryCount; ++i) {
    if (!boundaries[i].m_valid) continue;
    const float own = distance2(i);
    // Inserting before the first nearer boundary sorts far to near, and squared distances sort
    // like the distances themselves. With noise hidden and units 1, 2, 3 at squared distances 9,
    // 25, 16 the order is 2, 3, 1; equal distances keep index order.
    auto at = std::find_if(order.begin(), order.end(), [&](int j) { return distance2(j) < own; });
    order.insert(at, i);
  }
  return order;
}

bool RunClusterModel(CClusterModel& model, int method, const ClusterParameters& parameters,
                     std::span<const GLFeaturePoint> unitPoints, std::string* why) {
  // Each refusal comes before the model is run, so a failed call leaves the earlier clustering in
  // place. The caller may pass null for why.
  auto refuse = [&](const char* text) {
    if (why) *why = text;
    return false;
  };
  std::vector<qzPcaPoint> points;
  points.reserve(unitPoints.size());
  for (const GLFeaturePoint& p : unitPoints)
    points.push_back({int32_t(points.size()), p.pos[0], p.pos[1], p.pos[2]});
  if (method == kClusterKMeans) {
    if (parameters.groupCount < 1 || parameters.groupCount > CClusterModel::kMaxGroups)
      return refuse("Clustering needs 1 to 5 groups");
    if (points.size() < std::size_t(parameters.groupCount)) return refuse("Not enough points to cluster");
    model.RunKMeans(parameters.groupCount, points, parameters.outlierFactor, parameters.mergeFactor,
                    parameters.minimumGroupSize);
    return true;
  }
  if (method == kClusterDensity) {
    if (!(parameters.radius > 0.0f) || parameters.minimumGroupSize < 1)
      return refuse("Clustering needs a radius above 0 and a group size of at least 1");
    if (points.empty()) return refuse("Not enough points to cluster");
    model.RunDbscan(points, double(parameters.radius), parameters.minimumGroupSize, parameters.mergeFactor);
    return true;
  }
  return refuse("Unknown clustering method");
}

void UnitsFromGroups(std::span<const CPointList> groups, bool view3D, CEllipsoid units[5]) {
  int next = 0;
  for (int g = 0; g < 5; ++g) units[g].Clear();
  // Stopping at five groups also keeps next within units, since it advances at most once per
  // group. Groups of 30, 0 and 12 points fill units 1 and 2 without a gap.
  for (std::size_t g = 0; g < groups.size() && g < 5; ++g) {
    if (groups[g].Empty()) continue;
    CPointList copy(groups[g]);
    copy.ComputeCentroid();
    float centroid[3] = {copy.Centroid()[0], copy.Centroid()[1], copy.Centroid()[2]};
    if (view3D)
      units[next].FitToPoints(copy, centroid);
    else
      units[next].FitEllipseToPoints(copy, centroid);
    ++next;
  }
}

}  // namespace display
