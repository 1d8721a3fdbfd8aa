/*
 * Splits a copy of the given points into k clusters by repeating two steps, assignment to the
 * nearest centroid and averaging, until the centroids settle or the round limit is reached. The
 * unit field of each point carries its cluster index from one step to the next. The cluster lists
 * are filled once at the end, from the last assignment.
 */
#include "instlib/geometry/CKMeans.h"

#include <algorithm>
#include <cmath>
#include <cstring>

void CKMeans::Reset() {
  m_k = 0;
  std::memset(m_centroids, 0, sizeof m_centroids);
  for (CPointList& cluster : m_clusters) cluster.Clear();
}

void CKMeans::Run(int k, const CPointList& points) {
  Reset();
  // The engine's own list may be passed in: Reset does not touch it, and it then needs no copy.
  if (&points != &m_points) m_points.AssignPoints(points);
  if (k < 1 || k > kMaxClusters) return;
  m_k = k;

  const auto seeds = m_points.Points();
  for (int i = 0; i < k && i < static_cast<int>(seeds.size()); ++i) {
    m_centroids[i][0] = seeds[i].x;
    m_centroids[i][1] = seeds[i].y;
    m_centroids[i][2] = seeds[i].z;
  }

  for (int round = 0; round < kMaxRounds; ++round) {
    float previous[kMaxClusters][3];
    std::memcpy(previous, m_centroids, sizeof previous);
    AssignToNearest();
    UpdateCentroids();
    bool settled = true;
    for (int i = 0; i < m_k; ++i)
      for (int c = 0; c < 3; ++c)
        if (std::fabs(m_centroids[i][c] - previous[i][c]) > kSettledMove) settled = false;
    if (settled) break;
  }
  CollectClusters();
}

void CKMeans::AssignToNearest() {
  for (CPointList::Point& p : m_points.Points()) {
    int nearest = 0;
    float nearestDistance = 0.0f;
    for (int i = 0; i < m_k; ++i) {
      const float dx = p.x - m_centroids[i][0], dy = p.y - m_centroids[i][1], dz = p.z - m_centroids[i][2];
      const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
      // The strict comparison leaves a tie with the lower index. If the first two points are
      // equal, their seeds coincide and cluster 1 gets nothing in the first round.
      if (i == 0 || distance < nearestDistance) {
        nearest = i;
        nearestDistance = distance;
      }
    }
    p.unit = nearest;
  }
}

void CKMeans::UpdateCentroids() {
  for (int i = 0; i < m_k; ++i) {
    float sum[3] = {0.0f, 0.0f, 0.0f};
    int count = 0;
    for (const CPointList::Point& p : m_points.Points()) {
      if (p.unit != i) continue;
      sum[0] += p.x;
      sum[1] += p.y;
      sum[2] += p.z;
      ++count;
    }
    if (count == 0) continue;  // no mean to take: the centroid stays where it was
    const double scale = 1.0 / count;
    for (int c = 0; c < 3; ++c) m_centroids[i][c] = static_cast<float>(sum[c] * scale);
  }
}

void CKMeans::CollectClusters() {
  for (int i = 0; i < m_k; ++i) {
    for (const CPointList::Point& p : m_points.Points()) {
      if (p.unit != i) continue;
      const float coordinates[3] = {p.x, p.y, p.z};
      // AddPoint appends, so the lists must be empty by now; the Reset in Run sees to that.
      m_clusters[i].AddPoint(coordinates, i);
    }
  }
}
