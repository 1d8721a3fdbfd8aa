// The ellipsoid worker against a real instance: synthetic clusters go into the spike cache
// from a "pump" thread, the worker clusters them on its own thread, and the unit mappings
// it sends are read back from the global transmit ring.
#include "NexoraSim/engine/PCAEllipsoidThread.h"

#include <gtest/gtest.h>

#include "instlib/qzBuffers.h"
#include "instlib/qzChanRecord.h"
#include "instlib/qzPacket.h"
#include "instlib/qzSpikeCache.h"
#include "instlib/testing/TestInstance.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <thread>

namespace {

using instlib::testing::TestInstance;

constexpr uint32_t kKMeans = qzSPKOPT_SORT_KMEANS;
constexpr uint32_t kDbscan = qzSPKOPT_SORT_DBSCAN;
constexpr uint32_t kEm = qzSPKOPT_SORT_EM;
constexpr uint32_t kAllPca = kKMeans | kDbscan | kEm;
constexpr int16_t kOldCenter = 77;  // the shape every unit has before sorting

// Counts the worker's progress steps and lets the test wait for a number of them.
class ProgressCounter {
 public:
  std::function<void()> Callback() {
    return [this] {
      std::lock_guard lock(m_mutex);
      ++m_steps;
      m_changed.notify_all();
    };
  }
  bool WaitFor(int steps) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_steps >= steps; });
  }
  int Steps() {
    std::lock_guard lock(m_mutex);
    return m_steps;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  int m_steps = 0;
};

struct Cluster {
  float x, y, z;
};

class PcaWorker : public ::testing::Test {
 protected:
  void SetUp() override {
    cfg = qzGetWritableCfgBuffer(instance.instance());
    ASSERT_NE(cfg, nullptr);
    cfg->statistics.header.chid = qzCHID_CONFIG;
    cfg->statistics.header.type = qzTYPE_SS_STATISTICS_REPORT;
    cfg->statistics.waveBasisSize = 40;  // 60 points are enough
  }

  void AddChannel(uint32_t chan, uint32_t spikeOptions) {
    qzPKT_CHANINFO& rec = cfg->chaninfo[chan - 1];
    rec.header.chid = qzCHID_CONFIG;
    rec.header.type = qzTYPE_CHANINFO_REPORT;
    rec.header.dlen = static_cast<uint16_t>((sizeof rec - qzPKT_HEADER_SIZE) / 4);
    rec.chan = chan;
    rec.proc = 1;
    rec.ainpcaps = qzAINP_SPIKES;
    rec.spkopts = qzSPKOPT_EXTRACT | spikeOptions;
    for (uint32_t unit = 0; unit < 5; ++unit) {
      qzMANUALUNITMAPPING& m = rec.unitmapping[unit];
      m.nOverride = static_cast<int16_t>(unit);
      m.center[0] = m.center[1] = m.center[2] = kOldCenter;
      m.valid = 1;
    }
  }

  // Writes `count` spikes into the channel's cache as the pump does, taking the clusters
  // in turn (so the newest points come from different clusters).
  void StoreSpikes(uint32_t chan, const std::vector<Cluster>& clusters, int count) {
    qzPKT_SPIKE spike{};
    spike.header.chid = static_cast<uint16_t>(chan);
    spike.header.dlen = qzSpikeDlen(48);
    for (int i = 0; i < count; ++i) {
      const Cluster& c = clusters[i % clusters.size()];
      const float jitter = static_cast<float>((i * 37) % 41) - 20.0f;  // -20..20
      spike.fPattern[0] = c.x + jitter;
      spike.fPattern[1] = c.y - jitter / 2;
      spike.fPattern[2] = c.z + static_cast<float>((i * 13) % 17) - 8.0f;
      qzStoreSpike(qzGetSpikeBuffer(instance.instance()), chan, &spike);
    }
  }

  // The unit mappings sent, by channel.
  std::map<uint32_t, std::vector<qzPKT_CHANINFO>> SentMappings() {
    std::map<uint32_t, std::vector<qzPKT_CHANINFO>> sent;
    for (const auto& packet : instance.DrainGlobal()) {
      if (instlib::testing::Header(packet)->type != qzTYPE_CHANINFO_UNITMAPPING_SET) continue;
      qzPKT_CHANINFO rec{};
      std::memcpy(&rec, packet.data(), std::min(packet.size() * 4, sizeof rec));
      sent[rec.chan].push_back(rec);
    }
    return sent;
  }

  bool WaitUntilWorkerEnds(CPCAEllipsoidThread& worker) {
    for (int i = 0; i < 2000 && worker.WorkerRunning(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return !worker.WorkerRunning();
  }

  TestInstance instance;
  qzCFGBUFF* cfg = nullptr;
  ProgressCounter progress;
};

// A centre sent for a cluster, within the jitter of the synthetic points.
bool HasCenterNear(const qzPKT_CHANINFO& rec, int units, const Cluster& c) {
  for (int u = 0; u < units; ++u) {
    const int16_t* centre = rec.unitmapping[u].center;
    if (std::abs(centre[0] - c.x) < 25 && std::abs(centre[1] - c.y) < 25 && std::abs(centre[2] - c.z) < 25)
      return true;
  }
  return false;
}

TEST_F(PcaWorker, BasisReportLeadsToOneUnitMappingWithTheClusters) {
  AddChannel(1, kKMeans);
  // The third cluster lies beyond the 16-bit range: its centre is sent saturated.
  const std::vector<Cluster> clusters = {{-1000, 0, 0}, {1000, 500, 200}, {100000, -300, 0}};
  CPCAEllipsoidThread worker(progress.Callback(), instance.instance());
  worker.SetParameters({3, 5, 1.0f, 4.0f});

  worker.RequestChannels(kKMeans);
  EXPECT_EQ(worker.State(1), CPCAEllipsoidThread::kRequested);
  std::thread pump([&] {
    StoreSpikes(1, clusters, 30);  // cached before the basis: never clustered
    worker.OnBasisReport(1);
    // Points that are no numbers (torn slots) are skipped.
    qzPKT_SPIKE bad{};
    bad.header.chid = 1;
    bad.header.dlen = qzSpikeDlen(48);
    bad.fPattern[0] = std::numeric_limits<float>::quiet_NaN();
    qzStoreSpike(qzGetSpikeBuffer(instance.instance()), 1, &bad);
    bad.fPattern[0] = 0;
    bad.fPattern[2] = std::numeric_limits<float>::infinity();
    qzStoreSpike(qzGetSpikeBuffer(instance.instance()), 1, &bad);
    StoreSpikes(1, clusters, 150);
  });
  pump.join();
  ASSERT_TRUE(progress.WaitFor(2));
  ASSERT_TRUE(WaitUntilWorkerEnds(worker));

  const auto sent = SentMappings();
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_EQ(sent.at(1).size(), 1u);
  const qzPKT_CHANINFO& rec = sent.at(1)[0];
  for (int u = 0; u < 3; ++u) {
    EXPECT_EQ(rec.unitmapping[u].valid, 1u) << "unit " << u + 1;
    EXPECT_EQ(rec.unitmapping[u].phi, 0);
  }
  EXPECT_TRUE(HasCenterNear(rec, 3, clusters[0]));
  EXPECT_TRUE(HasCenterNear(rec, 3, clusters[1]));
  EXPECT_TRUE(HasCenterNear(rec, 3, {32767, -300, 0}));
  for (int u = 3; u < 5; ++u) {
    EXPECT_EQ(rec.unitmapping[u].valid, 0u) << "unit " << u + 1;
    EXPECT_EQ(rec.unitmapping[u].center[0], kOldCenter) << "unit " << u + 1 << " keeps its old shape";
  }
  EXPECT_EQ(worker.State(1), CPCAEllipsoidThread::kTaken);
  EXPECT_EQ(progress.Steps(), 2);
}

TEST_F(PcaWorker, EachMethodClustersItsOwnWayAndOnlyKnownMethodsSend) {
  const std::vector<Cluster> clusters = {{-2000, 0, 0}, {2000, 0, 0}};
  const struct {
    uint32_t chan, method;
    bool sends;
  } channels[] = {
      {1, kKMeans, true},
      {2, kDbscan, true},
      {3, kEm, false},               // no clustering of its own: nothing sent, step done
      {4, kKMeans | kDbscan, false}, // two methods: nothing, and no second step
  };
  for (const auto& c : channels) AddChannel(c.chan, c.method);
  CPCAEllipsoidThread worker(progress.Callback(), instance.instance());
  worker.SetParameters({2, 5, 1.0f, 4.0f});

  worker.RequestChannels(kAllPca);
  std::thread pump([&] {
    for (const auto& c : channels) {
      worker.OnBasisReport(c.chan);
      StoreSpikes(c.chan, clusters, 80);
    }
  });
  pump.join();
  ASSERT_TRUE(progress.WaitFor(4 + 3));
  ASSERT_TRUE(WaitUntilWorkerEnds(worker));
  EXPECT_EQ(progress.Steps(), 7);

  const auto sent = SentMappings();
  for (const auto& c : channels) {
    SCOPED_TRACE(c.chan);
    ASSERT_EQ(sent.count(c.chan), c.sends ? 1u : 0u);
    if (!c.sends) continue;
    const qzPKT_CHANINFO& rec = sent.at(c.chan).at(0);
    EXPECT_EQ(rec.unitmapping[0].valid + rec.unitmapping[1].valid + rec.unitmapping[2].valid, 2u);
    EXPECT_TRUE(HasCenterNear(rec, 2, clusters[0]));
    EXPECT_TRUE(HasCenterNear(rec, 2, clusters[1]));
  }
}

TEST_F(PcaWorker, ChannelsWithoutBasisAreAbandonedAtTheTimeOut) {
  AddChannel(1, kDbscan);   // its basis never comes
  AddChannel(2, kDbscan);   // its basis comes, but too few spikes follow
  AddChannel(540, kDbscan);  // above 512: a basis report does not make it ready
  CPCAEllipsoidThread worker(progress.Callback(), instance.instance());
  worker.RequestChannels(kDbscan);
  worker.OnBasisReport(2);
  worker.OnBasisReport(540);
  StoreSpikes(2, {{0, 0, 0}}, 10);
  EXPECT_TRUE(worker.WorkerRunning());
  EXPECT_EQ(worker.State(540), CPCAEllipsoidThread::kRequested);

  worker.AbandonWaitingChannels();
  ASSERT_TRUE(WaitUntilWorkerEnds(worker));
  for (uint32_t chan : {1u, 2u, 540u}) EXPECT_EQ(worker.State(chan), CPCAEllipsoidThread::kIdle) << chan;
  EXPECT_TRUE(SentMappings().empty());

  // A later request starts a fresh worker.
  worker.RequestChannels(kDbscan);
  EXPECT_TRUE(worker.WorkerRunning());
}

TEST_F(PcaWorker, DestroyingTheOwnerStopsAPollingWorker) {
  AddChannel(1, kKMeans);
  auto worker = std::make_unique<CPCAEllipsoidThread>(progress.Callback(), instance.instance());
  worker->RequestChannels(kKMeans);
  worker->OnBasisReport(1);  // in kData, but no spikes: polled every pass
  ASSERT_TRUE(worker->WorkerRunning());
  worker.reset();  // must join, not leave the worker touching freed memory
  SUCCEED();
}

TEST_F(PcaWorker, BasisReportWithoutWorkerOnlyRestartsTheCountAndSteps) {
  AddChannel(3, kKMeans);
  CPCAEllipsoidThread worker(progress.Callback(), instance.instance());
  worker.RequestChannels(kDbscan);  // matches no channel
  EXPECT_FALSE(worker.WorkerRunning());
  EXPECT_EQ(worker.State(3), CPCAEllipsoidThread::kIdle);

  StoreSpikes(3, {{0, 0, 0}}, 10);
  worker.OnBasisReport(3);
  worker.OnBasisReport(0);    // outside the table: ignored
  worker.OnBasisReport(597);
  qzSPKCACHE* cache = nullptr;
  ASSERT_EQ(qzGetSpikeCache(3, &cache, instance.instance()), 0);
  EXPECT_EQ(cache->spikesWritten, 0u);
  EXPECT_EQ(worker.State(3), CPCAEllipsoidThread::kIdle);
  EXPECT_EQ(progress.Steps(), 1);
  EXPECT_EQ(CPCAEllipsoidThread::MinPointsFor(250), 375u);
}

}  // namespace
