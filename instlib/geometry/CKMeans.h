#pragma once
// K-means clustering of feature-space points into at most five clusters.

#include <cstdint>

#include "instlib/geometry/CPointList.h"

class CKMeans {
 public:
  static constexpr int kMaxClusters = 5;
  // A round whose centroids all move by at most this much in every coordinate ends
  // the clustering, even if the assignment would still change.
  static constexpr float kSettledMove = 5.0f;
  // A safety net: the clustering normally settles within a few rounds.
  static constexpr int kMaxRounds = 1000;

  // k = 0, centroids zero, the cluster lists cleared.
  void Reset();
  // Clusters the points into k clusters seeded by the first k points (the others at
  // the origin when there are fewer points). k outside 1..5 leaves the engine reset.
  void Run(int k, const CPointList& points);
  // Every point's unit = the index of its nearest centroid (the lower on a tie).
  void AssignToNearest();
  // Every centroid = the mean of its points; a cluster without points keeps its centroid.
  void UpdateCentroids();
  // Copies every point into the list of its cluster.
  void CollectClusters();

  const CPointList& Points() const { return m_points; }
  const CPointList& Cluster(int i) const { return m_clusters[i]; }
  const float* Centroid(int i) const { return m_centroids[i]; }
  int K() const { return m_k; }

 private:
  CPointList m_points;
  float m_centroids[kMaxClusters][3] = {};
  CPointList m_clusters[kMaxClusters];
  int32_t m_k = 0;
};
