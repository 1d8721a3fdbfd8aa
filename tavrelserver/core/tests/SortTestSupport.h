#pragma once
// The sorter and the PCA stage in the test process, over the core's own image and socket:
// synthetic clusters drawn with a fixed seed, units made to measure, reports read back.

#include "tavrelserver/core/nspPCA.h"
#include "tavrelserver/core/nspSort.h"
#include "tavrelserver/core/nspSortSplit.h"
#include "tavrelserver/core/nspSortUnits.h"
#include "tavrelserver/core/tests/CoreTestSupport.h"

#include <chrono>
#include <cmath>
#include <random>
#include <thread>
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

// The PCA stage as spike extraction and the loop's pass drive it.
class PcaStage : public Sorter {
 protected:
  // One detected spike of the lane, fed as spike extraction does: the waveform is written
  // to the ring and addToWCM runs when the lane's state asks for it.
  void Spike(int lane, const std::vector<int16_t>& wave) {
    const uint32_t start = next_;
    for (size_t k = 0; k < wave.size(); ++k) nspmem->records[(start + k) & NSP_RING_MASK].filtered[lane].spike = wave[k];
    next_ = (next_ + 200) & NSP_RING_MASK;
    const uint32_t state = nspmem->preview[lane].pcaState;
    if (m_pktSSStatistics.waveSampleSize == 0 ? state != 2 : state != 1) addToWCM(start, lane);
  }
  // A waveform of mostly three shapes with falling weights, so the basis is well defined.
  std::vector<int16_t> Wave() {
    const int L = int(nspmem->sysinfo.spikelen);
    std::normal_distribution<float> normal(0, 1);
    const float a = 400 * normal(random_), b = 150 * normal(random_), c = 60 * normal(random_);
    std::vector<int16_t> wave(L);
    for (int k = 0; k < L; ++k)
      wave[k] = int16_t(std::lround(a * Shape(0, k) + b * Shape(1, k) + c * Shape(2, k) + 3 * normal(random_)));
    return wave;
  }
  static float Shape(int which, int k) {
    const double t = double(k) / double(nspmem->sysinfo.spikelen);
    return float(which == 0 ? std::sin(M_PI * t) : which == 1 ? std::sin(2 * M_PI * t) : std::sin(3 * M_PI * t));
  }
  // Runs the loop's PCA pass until nothing is in flight or pending.
  void Compute() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((nspmem->pcaPending != 0 || PcaComputationInFlight()) && std::chrono::steady_clock::now() < deadline) {
      procPCABasisVectors(uint32_t(nspmem->clock));
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_EQ(nspmem->pcaPending, 0u);
  }
  std::vector<qzPKT_SS_RECALC> Recalcs() {
    std::vector<qzPKT_SS_RECALC> found;
    for (const auto& p : SentOf(qzTYPE_SS_RECALC_REPORT)) found.push_back(p.As<qzPKT_SS_RECALC>());
    return found;
  }
  void RecalcRequest(uint32_t chan) {
    qzPKT_SS_RECALC recalc{};
    recalc.chan = chan;
    Request(recalc, qzTYPE_SS_RECALC_SET);
  }
  void SetSampleSize(uint32_t waveSampleSize) {
    qzPKT_SS_STATISTICS s = m_pktSSStatistics;
    s.waveSampleSize = waveSampleSize;
    Request(s, qzTYPE_SS_STATISTICS_SET);
  }
  qzPKT_FS_BASIS LoadRequest(uint32_t chan, float value) {
    qzPKT_FS_BASIS basis{};
    basis.chan = chan;
    basis.mode = 3;
    for (auto& row : basis.basis) row[0] = row[1] = row[2] = value;
    return basis;
  }
  // Sends a basis request of `length` samples (the datagram ends there).
  void SendBasis(qzPKT_FS_BASIS basis, uint32_t length) {
    basis.header.chid = qzCHID_CONFIG;
    basis.header.type = qzTYPE_FS_BASIS_SET;
    basis.header.dlen = qzFsBasisDlen(length);
    Deliver(&basis, qzFsBasisBytes(length));
  }

  std::mt19937 random_{41};
  uint32_t next_ = 0;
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
