#pragma once
// The sorter and the PCA stage in the test process, over the core's own image and socket:
// synthetic clusters drawn with a fixed seed, units made to measure, reports read back.

#include "tavrelserver/core/nspPCA.h"
#include "tavrelserver/core/nspSort.h"
#include "tavrelserver/core/nspSortSplit.h"
#include "tavrelserver/core/nspSortUnits.h"
#include "tavrelserver/core/tests/CoreTestSupport.h"

#include <cmath>
#include <random>
#include <vector>

namespace sorttest {

constexpr int kLane = 5;

class Sorter : public coretest::Core {
 protected:
  void SetUp() override {
    Core::SetUp();
    InitSortProcFunc();
    initPca();
    Sent();  // the reset's removal reports of an earlier test
  }
  void TearDown() override {
    shutdownPca();
    Core::TearDown();
  }

  // The lane's sorting method, with both adaptations running as after a reset request.
  void UseMethod(uint32_t method, int lane = kLane) {
    nspmem->chan[lane].spkopts = (nspmem->chan[lane].spkopts & ~qzSPKOPT_SORT_MASK) | method;
    RequestHeader(qzTYPE_SS_RESET_SET);
    Sent();
  }

  // Each point once, in order; the units the sorter answered.
  std::vector<int32_t> Feed(const std::vector<SortPoint>& points, int lane = kLane) {
    std::vector<int32_t> units;
    for (const SortPoint& p : points) {
      float vote = 1.0f;
      units.push_back(AnalyzeClustersAndSort(p.x, p.y, &vote, lane));
    }
    Sent();  // keeps the socket from filling
    return units;
  }

  static int Units(int lane = kLane) { return ClusterModel[lane].numUnits; }
  static SortUnit* Unit(uint32_t number, int lane = kLane) {
    for (SortUnit* u = ClusterModel[lane].head; u; u = u->next)
      if (u->model.unit == number) return u;
    return nullptr;
  }
  static std::vector<uint32_t> Numbers(int lane = kLane) {
    std::vector<uint32_t> numbers;
    for (SortUnit* u = ClusterModel[lane].head; u; u = u->next) numbers.push_back(u->model.unit);
    return numbers;
  }

  // The model reports sent since the last call.
  std::vector<qzPKT_SS_MODEL> ModelReports() {
    std::vector<qzPKT_SS_MODEL> models;
    for (const auto& p : SentOf(qzTYPE_SS_MODEL_REPORT)) models.push_back(p.As<qzPKT_SS_MODEL>());
    return models;
  }
};

// Points of Gaussian clusters, each with its own mean and standard deviations, shuffled
// together; the same for every run.
struct Cluster {
  float x;
  float y;
  float sx;
  float sy;
};
inline std::vector<SortPoint> Draw(std::mt19937& random, const std::vector<Cluster>& clusters, int perCluster) {
  std::normal_distribution<float> normal(0, 1);
  std::vector<SortPoint> points;
  for (const Cluster& c : clusters)
    for (int i = 0; i < perCluster; ++i) points.push_back({c.x + c.sx * normal(random), c.y + c.sy * normal(random)});
  std::shuffle(points.begin(), points.end(), random);
  return points;
}

// A unit model as a client sends it: mean, diagonal covariance, derived values.
inline qzPKT_SS_MODEL ModelOf(int lane, uint32_t unit, float x, float y, float vx, float vy) {
  qzPKT_SS_MODEL m{};
  m.chan = uint32_t(lane);
  m.unit = unit;
  m.valid = 1;
  m.points = 300;
  m.mean[0] = x;
  m.mean[1] = y;
  m.sigma[0] = vx;
  m.sigma[3] = vy;
  m.determinant = vx * vy;
  m.invCovariance[0] = 1 / vx;
  m.invCovariance[3] = 1 / vy;
  m.logDeterminant = std::log(vx * vy);
  return m;
}

// The unit's completed batch becomes exactly these points, with its model computed from
// them (as after an analysed batch).
inline void GiveBatch(SortUnit* unit, const std::vector<SortPoint>& points) {
  const int k = std::min<int>(int(points.size()), unit->bufferLength);
  unit->completed = 0;
  unit->writing = 1;
  std::copy(points.begin(), points.begin() + k, unit->buffer[0]);
  unit->previous = SortStatsOf(unit->buffer[0], k);
  unit->current = aNullStatParams;
  ComputeClassificationModel(0, unit);
  unit->model.valid = 1;
}

}  // namespace sorttest
