/*
 * Keeps a channel's points in two capped queues and moves them across when the boundaries give
 * them another unit. Append routes a new point by its unit and Classify routes the stored ones
 * again; both finish with Trim, which drops from the front, the oldest end. The free functions do
 * the ellipsoid tests and touch no list.
 */
#include "Single/display/core/FeaturePoints.h"

namespace display {

uint32_t ClassifyPoint(const float pos[3], uint32_t unit, const CEllipsoid boundaries[kBoundaryCount], int mode) {
  if (mode == kClassifyOnly) unit = 0;
  if (boundaries[0].m_valid && boundaries[0].Contains(pos)) unit = kNoiseUnit;
  // Counting down lets the last write win: a point inside units 2 and 4 ends as 2.
  for (int u = kBoundaryCount - 1; u >= 1; --u)
    if (boundaries[u].m_valid && boundaries[u].Contains(pos)) unit = uint32_t(u);
  return unit;
}

uint32_t ReclassifyIncoming(const float pos[3], uint32_t unit, const CEllipsoid boundaries[kBoundaryCount]) {
  if (unit >= 1 && unit <= 4) return unit;
  for (int u = kBoundaryCount - 1; u >= 1; --u)
    if (boundaries[u].m_valid && boundaries[u].Contains(pos)) unit = uint32_t(u);
  return unit;
}

void FeaturePointLists::Append(const GLFeaturePoint& point) {
  (point.unit == kNoiseUnit ? noisePoints : unitPoints).push_back(point);
  Trim();
}

void FeaturePointLists::Clear() {
  unitPoints.clear();
  noisePoints.clear();
}

void FeaturePointLists::Trim() {
  while (unitPoints.size() > unitCap) unitPoints.pop_front();
  while (noisePoints.size() > noiseCap) noisePoints.pop_front();
}

void FeaturePointLists::Classify(const CEllipsoid boundaries[kBoundaryCount], int mode) {
  if (mode == kClassifyNone) return;
  std::deque<GLFeaturePoint> stillNoise;
  for (GLFeaturePoint point : noisePoints) {
    point.unit = ClassifyPoint(point.pos, point.unit, boundaries, mode);
    (point.unit == kNoiseUnit ? stillNoise : unitPoints).push_back(point);
  }
  // Must be replaced before the second pass, which appends to noisePoints; assigning it later
  // would lose those points.
  noisePoints = std::move(stillNoise);
  std::deque<GLFeaturePoint> stillUnits;
  // Points just moved over from the noise list are tested again here, with the same result.
  for (GLFeaturePoint point : unitPoints) {
    point.unit = ClassifyPoint(point.pos, point.unit, boundaries, mode);
    (point.unit == kNoiseUnit ? noisePoints : stillUnits).push_back(point);
  }
  unitPoints = std::move(stillUnits);
  Trim();
}

}  // namespace display
