/*
 * Builds groups of feature-space points by K-means or by growing dense regions out of the working
 * list. Both runs start from Reset, fill the group slots, then drop small groups, merge close ones
 * and take the final centroids, in that order. Groups are emptied in place and the slots are not
 * closed up, so a group keeps its index.
 */
#include "instlib/geometry/CClusterModel.h"

void CClusterModel::Reset() {
  m_groupCount = 0;
  for (CPointList& group : m_groups) group.Clear();
  m_working.Clear();
  m_kmeans.Reset();
}

void CClusterModel::ComputeCentroids(int count) {
  for (int i = 0; i < count; ++i) m_groups[i].ComputeCentroid();
}

void CClusterModel::RunKMeans(int k, std::span<const qzPcaPoint> points, float outlierFactor,
                              float mergeFactor, int minimumGroupSize) {
  Reset();
  if (k < 1 || k > kMaxGroups) return;
  m_working.AssignPcaPoints(points);
  m_groupCount = k;
  m_kmeans.Run(k, m_working);
  for (int i = 0; i < k; ++i) {
    CPointList& group = m_groups[i];
    // The group is a copy, so outlier removal below leaves the engine's own cluster whole.
    group.Assign(m_kmeans.Cluster(i));
    group.ComputeCentroid();
    group.ComputeSpread();
    group.RemoveOutliers(outlierFactor);
  }
  DropSmallGroups(minimumGroupSize);
  MergeGroups(mergeFactor);
  ComputeCentroids(m_groupCount);
}

void CClusterModel::RunDbscan(std::span<const qzPcaPoint> points, double radius,
                              int minimumGroupSize, float mergeFactor) {
  Reset();
  m_working.AssignPcaPoints(points);
  int formed = 0;
  while (formed < kMaxGroups) {
    const int reached = m_working.GrowNextCluster(radius);
    if (reached == 0) break;  // no free point left
    if (reached >= minimumGroupSize) {
      m_working.MoveMarkedTo(m_groups[formed], formed + 1);
      ++formed;
    } else {
      // Only the seed is shut out for good: of a rejected region of 3 points, the other 2 are
      // tried again. One point fewer stays free each time, so the loop ends.
      m_working.ResetVisitFlags();
    }
  }
  m_groupCount = formed;
  DropSmallGroups(minimumGroupSize);
  MergeGroups(mergeFactor);
  // Clear leaves an old centroid standing, so all slots are covered and empty groups get the
  // origin.
  ComputeCentroids(kMaxGroups);
}

void CClusterModel::DropSmallGroups(int minimum) {
  for (int i = 0; i < m_groupCount; ++i)
    if (static_cast<unsigned>(m_groups[i].Count()) < static_cast<unsigned>(minimum)) m_groups[i].Clear();
}

void CClusterModel::MergeGroups(float factor) {
  double spreads[kMaxGroups] = {};
  for (int i = 0; i < m_groupCount; ++i) {
    m_groups[i].ComputeCentroid();
    m_groups[i].ComputeSpread();
    spreads[i] = m_groups[i].Spread();
  }
  for (int i = 0; i < m_groupCount; ++i) {
    for (int j = i + 1; j < m_groupCount; ++j) {
      if (m_groups[i].Empty() || m_groups[j].Empty()) continue;
      CPointList united;
      united.Append(m_groups[i]);
      united.Append(m_groups[j]);
      united.ComputeCentroid();
      united.ComputeSpread();
      // Spreads 10 and 12 with factor 1.5 give 33, so a union with spread 25 is merged. Two single
      // points give 0 and stay apart.
      const float apart = static_cast<float>((spreads[i] + spreads[j]) * factor);
      if (apart > static_cast<float>(united.Spread())) {
        m_groups[i].Assign(united);
        m_groups[j].Clear();
      }
    }
  }
}
