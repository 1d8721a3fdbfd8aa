#pragma once
// A list of feature-space points (the three principal-component coordinates of
// spikes) with its own summary statistics, as the clustering and the ellipsoid fits
// use it. At most a few hundred points: the neighbour measures compare every point
// with every point.

#include <cstdint>
#include <span>
#include <vector>

// One spike's point in the PCA space, as the main program collects it.
struct qzPcaPoint {
  int32_t id;  // identifier (the clustering does not use it)
  float x, y, z;
};
static_assert(sizeof(qzPcaPoint) == 16);

class CPointList {
 public:
  struct Point {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    int32_t unit = -1;               // cluster number; -1 = none
    double nearestDistance = -1.0;   // to the nearest point at a non-zero distance; -1 = none
    int32_t neighbourCount = -1;     // points within the neighbour radius, itself included
    float centroidDistance = 0.0f;   // set by ComputeSpread
    uint8_t reached = 0;             // density growth: reached by the current growth
    uint8_t excluded = 0;            // density growth: taken, or may not seed or be reached
    uint8_t seed = 0;                // density growth: the seed of the current growth
  };

  CPointList() = default;
  CPointList(const CPointList&) = default;  // points and every statistic
  CPointList(CPointList&&) = default;
  CPointList& operator=(const CPointList&) = default;
  CPointList& operator=(CPointList&&) = default;
  // The points only; the statistics are those of an empty list.
  explicit CPointList(std::span<const Point> points);
  explicit CPointList(std::span<const qzPcaPoint> points);

  // Clears, copies the points, the centroid and the neighbour figures; the spread stays.
  void Assign(const CPointList& other);
  void AssignPoints(const CPointList& other);
  void AssignPcaPoints(std::span<const qzPcaPoint> points);
  // Appends copies of the other list's points, fields and flags included.
  void Append(const CPointList& other);
  void AppendPcaPoints(std::span<const qzPcaPoint> points);
  void AddPoint(const float coordinates[3], int unit);
  void AddPcaPoint(const qzPcaPoint& point);
  // Frees every point and zeroes the neighbour figures; the centroid and spread stay.
  void Clear();

  // Mean of the points; (0, 0, 0) for an empty list.
  void ComputeCentroid();
  // Every point's distance to the centroid, and their root mean square (0 when empty).
  void ComputeSpread();
  // Removes every point farther from the centroid than factor x spread.
  void RemoveOutliers(float factor);

  void ComputeNearestNeighbours();
  void ComputeNeighbourRms();
  // The neighbour RMS, computed first when it is still 0.
  double GetNeighbourRms();
  // Every point's count of points closer than the radius (itself included); returns their sum.
  int CountNeighbours(double radius);
  double ComputeNeighbourStats(float radius);
  // Removes every point whose nearest distance exceeds factor x neighbour RMS.
  void RemoveByNeighbourDistance(float factor);

  void CenterOnCentroid();
  // x' = x cos + y sin, y' = y cos - x sin.
  void RotateXY(float cosine, float sine);
  // y' = y cos + z sin, z' = z cos - y sin.
  void RotateYZ(float cosine, float sine);
  // sqrt(|mx^2 - my^2|) with mx, my the largest absolute x and y; 0 when empty.
  float EstimateFocalDistance() const;
  // The largest sum of a point's distances to the two foci; 0 when empty.
  float MaxFocalSum(const float focus1[3], const float focus2[3]) const;

  // Density growth: grows the region of points connected to the first free point
  // (a point is free while none of its flags is set; two points are connected when
  // closer than the radius). Returns its size, 0 when no free point is left.
  int GrowNextCluster(double radius);
  // After a rejected growth: the seed is excluded for good, the other points reached
  // are free again.
  void ResetVisitFlags();
  // After an accepted growth: appends the points reached to the destination with
  // the unit, and excludes them here.
  void MoveMarkedTo(CPointList& destination, int unit);

  int Count() const { return static_cast<int>(m_points.size()); }
  bool Empty() const { return m_points.empty(); }
  std::span<const Point> Points() const { return m_points; }
  std::span<Point> Points() { return m_points; }
  const float* Centroid() const { return m_centroid; }
  double Spread() const { return m_spread; }
  double NeighbourRms() const { return m_neighbourRms; }
  int NeighbourTotal() const { return m_neighbourTotal; }

 private:
  std::vector<Point> m_points;
  float m_centroid[3] = {0.0f, 0.0f, 0.0f};
  double m_spread = 0.0;
  double m_neighbourRms = 0.0;
  int32_t m_neighbourTotal = 0;
};
