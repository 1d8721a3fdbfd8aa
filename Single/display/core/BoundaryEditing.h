#pragma once
// Editing the channel's boundaries in the feature space: dragging the handles of a
// selected ellipsoid, the exchange of the unit ellipsoids with the owner's 16-bit unit
// mapping records, and clustering the unit points into unit ellipsoids.

#include "Single/display/core/FeaturePoints.h"
#include "Single/display/core/FeatureVector.h"
#include "instlib/geometry/CClusterModel.h"
#include "instlib/geometry/CEllipsoid.h"
#include "instlib/qzChanRecord.h"

#include <span>
#include <string>
#include <vector>

namespace display {

// Turns a mouse point (client coordinates) into a point of the scene with the render
// thread's current matrices.
class IUnprojector {
 public:
  // Where the mouse ray meets the plane through `point` with the normal; false when the
  // ray cannot be unprojected or runs parallel to the plane.
  virtual bool UnprojectToPlane(int x, int y, const Vec3& point, const Vec3& normal, Vec3& out) = 0;

 protected:
  ~IUnprojector() = default;
};

// The displacement along the axis through the centre that the mouse point gives.
bool UnprojectToAxis(IUnprojector& unprojector, int x, int y, const Vec3& viewDirection, const Vec3& centre,
                     const Vec3& axis, Vec3& out);

// Handles: 2 free rotation, 3 to 5 rotation about axis 3, 1, 2; 6 uniform scale; 7 to 9
// scale axis 1 to 3; 10 free move; 11 to 13 move along axis 1 to 3. An ellipsoid that is
// not valid or has a zero axis, another handle, or a point that cannot be unprojected
// leaves the ellipsoid as it is. False when nothing changed.
bool ManipulateBoundary(CEllipsoid& ellipsoid, int handle, const Vec3& viewDirection, int x0, int y0, int x1, int y1,
                        IUnprojector& unprojector);

// Every ellipsoid with a zero axis (which can neither contain nor be transformed).
bool HasZeroAxis(const CEllipsoid& ellipsoid);

// Units 1 to 5 (units[0] is unit 1) from the owner's records: cleared, and set where the
// record is valid.
void UnitsFromRecords(const qzMANUALUNITMAPPING records[5], CEllipsoid units[5]);
// Into the owner's records: Valid from each ellipsoid; centre, axes and Phi 0 for a valid
// one; everything else as the owner gave it.
void UnitsToRecords(const CEllipsoid units[5], qzMANUALUNITMAPPING records[5]);

// The order in which the boundaries are drawn (and picked): far to near, the noise
// boundary first when it is shown; invalid ones are left out.
std::vector<int> BoundaryDrawOrder(const CEllipsoid boundaries[kBoundaryCount], const Vec3& eye, bool noiseShown);

enum ClusterMethod : int { kClusterKMeans = 7, kClusterDensity = 9 };

struct ClusterParameters {
  int groupCount = 5;
  int minimumGroupSize = 20;
  float mergeFactor = 2.0f;
  float outlierFactor = 4.0f;
  float radius = 100.0f;
};

// Runs the method over the unit points. False (and the model untouched) for another
// method, a group count outside 1 to 5 or above the number of points, a radius that is
// not positive or a minimum group size below 1; `why` then says so.
bool RunClusterModel(CClusterModel& model, int method, const ClusterParameters& parameters,
                     std::span<const GLFeaturePoint> unitPoints, std::string* why);
// Refills units 1 to 5 from the groups: the non-empty groups in order become units
// 1, 2, ..., fitted around their centroids (an ellipse in the 2-D view); the rest are
// cleared.
void UnitsFromGroups(std::span<const CPointList> groups, bool view3D, CEllipsoid units[5]);

}  // namespace display
