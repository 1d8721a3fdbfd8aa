#pragma once
// Automatic grouping of one channel's feature-space points into at most five groups,
// each of which then becomes a unit ellipsoid: K-means with outlier removal, or
// growth of dense regions; both drop groups that are too small and merge groups that
// lie close together. A group's position is its unit slot; an empty group means no
// cluster in that place. A model belongs to one thread.

#include <cstdint>
#include <span>

#include "instlib/geometry/CKMeans.h"
#include "instlib/geometry/CPointList.h"

class CClusterModel {
 public:
  static constexpr int kMaxGroups = CKMeans::kMaxClusters;

  CClusterModel() { Reset(); }

  // Group count 0, the groups and the working list cleared, the engine reset.
  void Reset();
  // K-means with k clusters (1..5; otherwise every group stays empty), then outlier
  // removal in each group, DropSmallGroups and MergeGroups. Points carry units 0..4.
  void RunKMeans(int k, std::span<const qzPcaPoint> points, float outlierFactor, float mergeFactor,
                 int minimumGroupSize);
  // Density growth: regions of points connected within the radius become groups when
  // they hold at least the minimum group size; then DropSmallGroups and MergeGroups.
  // Points carry units 1..5.
  void RunDbscan(std::span<const qzPcaPoint> points, double radius, int minimumGroupSize,
                 float mergeFactor);
  // Empties every group (of the first group-count ones) with fewer points than the
  // minimum; the comparison is unsigned, so a negative minimum empties them all.
  void DropSmallGroups(int minimum);
  // Merges pairs of groups whose union is hardly wider than the two apart: group i
  // takes group j when (spread i + spread j) x factor > spread of the union. The
  // spreads are those at the start of the pass.
  void MergeGroups(float factor);

  const CPointList& Group(int i) const { return m_groups[i]; }
  int GroupCount() const { return m_groupCount; }
  const CPointList& WorkingList() const { return m_working; }

 private:
  void ComputeCentroids(int count);

  CPointList m_groups[kMaxGroups];
  int32_t m_groupCount = 0;
  CKMeans m_kmeans;
  CPointList m_working;
};
