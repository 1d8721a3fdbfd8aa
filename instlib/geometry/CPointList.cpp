/*
 * Holds a list of points with their per-point marks and the figures computed from them: centroid,
 * spread, neighbour distances and counts. The figures are not kept up to date when points change,
 * so the caller runs the computing methods in order, centroid before spread before outlier
 * removal. Region growing works through flags on the points: GrowNextCluster marks a region, then
 * either MoveMarkedTo copies it out or ResetVisitFlags gives it up.
 */
#include "instlib/geometry/CPointList.h"

#include <algorithm>
#include <cmath>

namespace {

using Point = CPointList::Point;

float Distance(const Point& a, const Point& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

float Distance(const Point& a, const float b[3]) {
  const float dx = a.x - b[0], dy = a.y - b[1], dz = a.z - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Free means open to a new region: not in the current one, and not shut out by an earlier move or
// rejection.
bool IsFree(const Point& p) { return !p.reached && !p.excluded && !p.seed; }

Point FromPca(const qzPcaPoint& pca) {
  Point p;
  p.x = pca.x;
  p.y = pca.y;
  p.z = pca.z;
  return p;
}

}  // namespace

CPointList::CPointList(std::span<const Point> points) : m_points(points.begin(), points.end()) {}

CPointList::CPointList(std::span<const qzPcaPoint> points) { AppendPcaPoints(points); }

void CPointList::Assign(const CPointList& other) {
  if (&other == this) return;
  // This clears the neighbour figures, so they are copied only afterwards. The spread is not
  // carried over; run ComputeSpread on this list before using it.
  AssignPoints(other);
  std::copy(other.m_centroid, other.m_centroid + 3, m_centroid);
  m_neighbourRms = other.m_neighbourRms;
  m_neighbourTotal = other.m_neighbourTotal;
}

void CPointList::AssignPoints(const CPointList& other) {
  if (&other == this) return;
  Clear();
  m_points = other.m_points;
}

void CPointList::AssignPcaPoints(std::span<const qzPcaPoint> points) {
  Clear();
  AppendPcaPoints(points);
}

void CPointList::Append(const CPointList& other) {
  // Copy first: the other list may be this one.
  const std::vector<Point> copies = other.m_points;
  m_points.insert(m_points.end(), copies.begin(), copies.end());
}

void CPointList::AppendPcaPoints(std::span<const qzPcaPoint> points) {
  for (const qzPcaPoint& p : points) AddPcaPoint(p);
}

void CPointList::AddPoint(const float coordinates[3], int unit) {
  Point p;
  p.x = coordinates[0];
  p.y = coordinates[1];
  p.z = coordinates[2];
  p.unit = unit;
  m_points.push_back(p);
}

void CPointList::AddPcaPoint(const qzPcaPoint& point) { m_points.push_back(FromPca(point)); }

void CPointList::Clear() {
  // The centroid and spread keep their old values until they are computed again.
  m_points.clear();
  m_neighbourRms = 0.0;
  m_neighbourTotal = 0;
}

void CPointList::ComputeCentroid() {
  float sum[3] = {0.0f, 0.0f, 0.0f};
  for (const Point& p : m_points) {
    sum[0] += p.x;
    sum[1] += p.y;
    sum[2] += p.z;
  }
  // An empty list has its centroid at the origin rather than 0/0.
  const double scale = m_points.empty() ? 0.0 : 1.0 / static_cast<double>(m_points.size());
  for (int i = 0; i < 3; ++i) m_centroid[i] = static_cast<float>(sum[i] * scale);
}

void CPointList::ComputeSpread() {
  double sumOfSquares = 0.0;
  for (Point& p : m_points) {
    // Measured from the stored centroid, so ComputeCentroid must have run on the present points.
    // Distances 3 and 4 give a spread of sqrt(25 / 2), about 3.54.
    p.centroidDistance = Distance(p, m_centroid);
    sumOfSquares += double(p.centroidDistance) * p.centroidDistance;
  }
  m_spread = m_points.empty() ? 0.0 : std::sqrt(sumOfSquares / static_cast<double>(m_points.size()));
}

void CPointList::RemoveOutliers(float factor) {
  const double limit = double(factor) * m_spread;
  // Uses the distances and spread left by the last ComputeSpread and updates neither the centroid
  // nor the spread. With spread 3.54 and factor 1, a point at distance 4 goes and one at 3 stays;
  // a point exactly at the limit stays.
  std::erase_if(m_points, [limit](const Point& p) { return p.centroidDistance > limit; });
}

void CPointList::ComputeNearestNeighbours() {
  for (Point& p : m_points) {
    double nearest = -1.0;
    for (const Point& q : m_points) {
      const float d = Distance(p, q);
      if (d == 0.0f) continue;  // the point itself, or a duplicate of it
      if (nearest < 0.0 || d < nearest) nearest = d;
    }
    p.nearestDistance = nearest;
  }
}

void CPointList::ComputeNeighbourRms() {
  // A point without a neighbour keeps -1 and so adds 1 to the sum.
  double sumOfSquares = 0.0;
  for (const Point& p : m_points) sumOfSquares += p.nearestDistance * p.nearestDistance;
  m_neighbourRms = m_points.empty() ? 0.0 : std::sqrt(sumOfSquares / static_cast<double>(m_points.size()));
}

double CPointList::GetNeighbourRms() {
  // Zero stands for not yet computed. The nearest distances must already be there, since only the
  // root mean square is made up here.
  if (m_neighbourRms == 0.0) ComputeNeighbourRms();
  return m_neighbourRms;
}

// With a positive radius each point counts itself, and a close pair is counted from both sides:
// two points within the radius give a total of 4.
int CPointList::CountNeighbours(double radius) {
  int total = 0;
  for (Point& p : m_points) {
    int count = 0;
    for (const Point& q : m_points)
      if (Distance(p, q) < radius) ++count;
    p.neighbourCount = count;
    total += count;
  }
  m_neighbourTotal = total;
  return total;
}

double CPointList::ComputeNeighbourStats(float radius) {
  ComputeNearestNeighbours();
  ComputeNeighbourRms();
  CountNeighbours(radius);
  return m_neighbourRms;
}

void CPointList::RemoveByNeighbourDistance(float factor) {
  const double limit = double(factor) * m_neighbourRms;
  // A point without a neighbour holds -1 and so stays for any factor that is not negative.
  std::erase_if(m_points, [limit](const Point& p) { return p.nearestDistance > limit; });
}

void CPointList::CenterOnCentroid() {
  for (Point& p : m_points) {
    p.x -= m_centroid[0];
    p.y -= m_centroid[1];
    p.z -= m_centroid[2];
  }
}

// Turns the direction (cosine, sine) onto the positive x axis: (0.6, 0.8) goes to (1, 0). The pair
// must have unit length, or the points are scaled as well.
void CPointList::RotateXY(float cosine, float sine) {
  for (Point& p : m_points) {
    // Both old values are saved because the second formula needs x from before the turn.
    const float x = p.x, y = p.y;
    p.x = x * cosine + y * sine;
    p.y = y * cosine - x * sine;
  }
}

void CPointList::RotateYZ(float cosine, float sine) {
  for (Point& p : m_points) {
    const float y = p.y, z = p.z;
    p.y = y * cosine + z * sine;
    p.z = z * cosine - y * sine;
  }
}

float CPointList::EstimateFocalDistance() const {
  float mx = 0.0f, my = 0.0f;
  for (const Point& p : m_points) {
    mx = std::max(mx, std::fabs(p.x));
    my = std::max(my, std::fabs(p.y));
  }
  // Extents of 5 in x and 3 in y give 4, the focal distance of an ellipse with those semi-axes.
  // The absolute value keeps the root real when y reaches further than x.
  return std::sqrt(std::fabs(mx * mx - my * my));
}

float CPointList::MaxFocalSum(const float focus1[3], const float focus2[3]) const {
  float largest = 0.0f;
  for (const Point& p : m_points) largest = std::max(largest, Distance(p, focus1) + Distance(p, focus2));
  return largest;
}

// Marks the next region and returns its size, 0 when no point is free. The marks stay set, so
// MoveMarkedTo or ResetVisitFlags must run before the next call, or two regions would run
// together.
int CPointList::GrowNextCluster(double radius) {
  const auto seed = std::find_if(m_points.begin(), m_points.end(), IsFree);
  if (seed == m_points.end()) return 0;
  seed->seed = 1;
  seed->reached = 1;
  // The region is the seed's connected component among the free points; the order
  // in which it is explored does not change it.
  std::vector<size_t> frontier{static_cast<size_t>(seed - m_points.begin())};
  int count = 1;
  while (!frontier.empty()) {
    const Point current = m_points[frontier.back()];
    frontier.pop_back();
    for (size_t i = 0; i < m_points.size(); ++i) {
      Point& candidate = m_points[i];
      // The distance must be strictly below the radius, so a radius of 0 leaves the seed alone
      // with a count of 1. Written as a negation, the test also rejects a NaN distance.
      if (!IsFree(candidate) || !(Distance(current, candidate) < radius)) continue;
      // Marked before it is queued, so that no point enters the frontier or the count twice.
      candidate.reached = 1;
      ++count;
      frontier.push_back(i);
    }
  }
  return count;
}

void CPointList::ResetVisitFlags() {
  for (Point& p : m_points) {
    if (p.seed) {
      // A rejected seed stays out of every later region and group: it keeps only
      // its exclusion, so a later MoveMarkedTo does not take it along.
      p.excluded = 1;
      p.seed = 0;
    }
    // The other points of the region become free again and may be reached from another seed.
    p.reached = 0;
  }
}

void CPointList::MoveMarkedTo(CPointList& destination, int unit) {
  std::vector<Point> moved;
  for (Point& p : m_points) {
    if (!p.reached) continue;
    p.reached = p.seed = 0;
    Point member = p;  // joins the group with clear flags
    member.unit = unit;
    moved.push_back(member);
    // The point stays in this list, so indices and count do not change, but it is no longer free
    // and cannot join a second group. The copy was taken before this, so the exclusion does not
    // travel with it.
    p.excluded = 1;
  }
  destination.m_points.insert(destination.m_points.end(), moved.begin(), moved.end());
}
