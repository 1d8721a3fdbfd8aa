#pragma once
// The feature-space points of one channel: the unit points and the noise points in
// arrival order with their caps, and their classification by the channel's boundaries
// (index 0 the noise ellipsoid, 1 to 5 the units).

#include "Single/display/core/SpikeSelection.h"
#include "instlib/geometry/CEllipsoid.h"

#include <cstddef>
#include <cstdint>
#include <deque>

namespace display {

constexpr int kBoundaryCount = 6;  // the noise boundary and units 1 to 5

struct GLFeaturePoint {
  uint32_t unit = 0;  // 0 unclassified, 1 to 5 a unit, 255 noise
  float pos[3] = {0.0f, 0.0f, 0.0f};
};

// Classification modes: none, boundaries override units, units from the boundaries only.
enum ClassificationMode : int { kClassifyNone = 0, kClassifyOverride = 1, kClassifyOnly = 2 };

// The unit the boundaries give a point of this unit: in mode 2 every point starts as 0;
// the noise boundary makes it 255, and the lowest unit containing it wins over both.
uint32_t ClassifyPoint(const float pos[3], uint32_t unit, const CEllipsoid boundaries[kBoundaryCount], int mode);

// An incoming point with reclassification on: a unit other than 1 to 4 takes the lowest
// unit whose ellipsoid contains it (the noise boundary plays no part).
uint32_t ReclassifyIncoming(const float pos[3], uint32_t unit, const CEllipsoid boundaries[kBoundaryCount]);

class FeaturePointLists {
 public:
  std::deque<GLFeaturePoint> unitPoints;
  std::deque<GLFeaturePoint> noisePoints;
  std::size_t unitCap = 1500;
  std::size_t noiseCap = 200;

  // To the end of its list (unit 255 the noise list); the oldest go beyond the cap.
  void Append(const GLFeaturePoint& point);
  void Clear();
  // Noise points first, then unit points; a point whose unit changes sides moves to
  // the end of the other list; both lists trimmed. Mode 0 changes nothing.
  void Classify(const CEllipsoid boundaries[kBoundaryCount], int mode);

 private:
  void Trim();
};

}  // namespace display
