// PCA bases of spike waveforms: collection, scheduling, the computation thread, reports,
// loaded bases and the PCA-space unit test.
//
// A basis costs up to some tens of milliseconds (covariance N x L^2 / 2, then Jacobi
// sweeps of L^3): computed in the loop, a recalculation of every lane would hold the loop
// for seconds, far beyond the 273 ms the sample ring covers. So the loop only hands a
// complete batch (a copy) to one computation thread and later takes the finished basis
// back; nothing the thread touches is touched by the loop while it works.

#include "tavrelserver/core/nspPCA.h"

#include "tavrelserver/core/nspImage.h"
#include "tavrelserver/core/nspPcaMatrix.h"
#include "tavrelserver/core/nspServerInternal.h"
#include "tavrelserver/core/nspSort.h"
#include "tavrelserver/core/nspSortUnits.h"
#include "tavrelserver/core/nspSpikeProc.h"
#include "tavrelserver/core/nspTransport.h"
#include "tavrelserver/host/os/osUtilities.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>

// Waveforms collected per lane (34.8 MB, touched only where a lane collects).
float dWCM[NSP_LANES][NSP_PCA_WAVES][NSP_PCA_SAMPLES];

namespace {

constexpr uint32_t kCollecting = 0;
constexpr uint32_t kPending = 1;
constexpr uint32_t kIdle = 2;
constexpr uint32_t kRecalcCollecting = 2;  // modes of the recalculation report
constexpr uint32_t kRecalcComputed = 1;
constexpr uint32_t kBasisOfThree = 3;

// The batch handed to the computation thread and what it gives back. `state` hands the
// record over: the loop writes the batch only while it is kFree, the thread writes the
// results only while it is kBusy.
enum JobState : uint32_t { kFree, kBusy, kDone, kStop };
struct PcaJob {
  std::atomic<uint32_t> state{kFree};
  int L;
  int N;
  PcaWaveforms data;
  PcaCovariance covariance;
  PcaVectors vectors;
  PcaValues values;
  int sweeps;  // -1: nothing computed
};
PcaJob m_job;
// The thread sleeps on these until a job or the stop comes: a job handed over under the lock
// is never missed (an atomic's own wait was seen to sleep through a release store's notify).
std::mutex m_jobLock;
std::condition_variable m_jobCame;
UtilThread m_worker;
bool m_workerRunning = false;
// The loop's own notes on the job: its lane, and whether a reschedule made it stale.
int m_jobChan = -1;
bool m_jobCancelled = false;

qzPKT_FS_BASIS fsBasisPkt;
qzPKT_SS_RECALC ssRecPkt;

bool LaneInRange(int chan) { return chan >= 0 && chan < NSP_LANES; }
qzPKT_PREVIEW& Lane(int chan) { return nspmem->preview[chan]; }
int PcaSpikeLength() { return int(std::min<uint32_t>(nspmem->sysinfo.spikelen, NSP_PCA_SAMPLES)); }
// N: at least 2 (a covariance divides by N - 1), at most the rows a lane collects.
int BatchSize() { return int(std::clamp<uint32_t>(m_pktSSStatistics.waveBasisSize, 2, NSP_PCA_WAVES)); }
bool Automatic() { return m_pktSSStatistics.waveSampleSize != 0; }
// The state at which an automatic lane collects again.
uint64_t RenewalState() { return uint64_t(m_pktSSStatistics.waveSampleSize) + 1; }

bool InFlight() { return m_job.state.load(std::memory_order_acquire) != kFree; }
void SetPendingToInFlight() { nspmem->pcaPending = InFlight() ? 1 : 0; }
void CountDownPending() {
  if (nspmem->pcaPending > 0) --nspmem->pcaPending;
}
// A basis still in the works for this lane (or any, -1) is not used when it comes back.
void CancelJob(int chan) {
  if (InFlight() && (chan < 0 || chan == m_jobChan)) m_jobCancelled = true;
}

void ReportRecalc(int chan, uint32_t mode) {
  ssRecPkt = qzPKT_SS_RECALC{};
  ssRecPkt.header.chid = qzCHID_CONFIG;
  ssRecPkt.header.type = qzTYPE_SS_RECALC_REPORT;
  ssRecPkt.header.dlen = uint16_t((sizeof ssRecPkt - qzPKT_HEADER_SIZE) / 4);
  ssRecPkt.chan = uint32_t(chan + 1);
  ssRecPkt.mode = mode;
  QueueTesPkt(&ssRecPkt.header);
}

void ReportBasis(int chan) {
  const int L = PcaSpikeLength();
  fsBasisPkt.header.chid = qzCHID_CONFIG;
  fsBasisPkt.header.type = qzTYPE_FS_BASIS_REPORT;
  fsBasisPkt.header.dlen = qzFsBasisDlen(uint32_t(L));
  fsBasisPkt.chan = uint32_t(chan + 1);
  fsBasisPkt.mode = kBasisOfThree;
  fsBasisPkt.fs = 0;
  const auto& v = nspmem->pca.eigenvectors[chan];
  for (int i = 0; i < L; ++i)
    for (int k = 0; k < 3; ++k) fsBasisPkt.basis[i][k] = v[i][k];
  QueueTesPkt(&fsBasisPkt.header);
}

// An automatic lane that has counted its batches collects again.
void RenewIfDue(int chan) {
  qzPKT_PREVIEW& lane = Lane(chan);
  if (Automatic() && lane.pcaState != kPending && lane.pcaState >= RenewalState()) lane.pcaState = kCollecting;
}

void SetJobStateAndWake(JobState state) {
  {
    const std::lock_guard lock(m_jobLock);
    m_job.state.store(state, std::memory_order_release);
  }
  m_jobCame.notify_one();
}

uint32_t PcaWorker(void*) {
  for (;;) {
    {
      std::unique_lock lock(m_jobLock);
      m_jobCame.wait(lock, [] {
        const uint32_t state = m_job.state.load(std::memory_order_acquire);
        return state == kBusy || state == kStop;
      });
    }
    if (m_job.state.load(std::memory_order_acquire) == kStop) return 0;
    m_job.sweeps = PcaComputeBasis(m_job.data, m_job.L, m_job.N, m_job.covariance, m_job.vectors, m_job.values);
    uint32_t busy = kBusy;
    m_job.state.compare_exchange_strong(busy, kDone, std::memory_order_acq_rel);
  }
}

bool StartWorker() {
  if (m_workerRunning) return true;
  UtilThreadInit(&m_worker);
  m_workerRunning = UtilThreadCreate(&m_worker, PcaWorker, nullptr) == 0;
  return m_workerRunning;
}

// The lane's batch goes to the computation thread (computed here when there is none).
void HandOff(int chan) {
  m_job.L = PcaSpikeLength();
  m_job.N = BatchSize();
  for (int r = 0; r < m_job.N; ++r) memcpy(m_job.data[r], dWCM[chan][r], size_t(m_job.L) * sizeof(float));
  m_jobChan = chan;
  m_jobCancelled = false;
  if (!StartWorker()) {
    m_job.sweeps = PcaComputeBasis(m_job.data, m_job.L, m_job.N, m_job.covariance, m_job.vectors, m_job.values);
    m_job.state.store(kDone, std::memory_order_release);
    return;
  }
  SetJobStateAndWake(kBusy);
}

// A finished basis becomes the lane's and is reported, unless a reschedule made it stale.
void TakeResult() {
  if (m_job.state.load(std::memory_order_acquire) != kDone) return;
  if (!m_jobCancelled && m_job.sweeps >= 0 && m_job.L == PcaSpikeLength()) {
    const int chan = m_jobChan;
    memcpy(nspmem->pca.eigenvectors[chan], m_job.vectors, sizeof(PcaVectors));
    memcpy(nspmem->pca.eigenvalues, m_job.values, sizeof(PcaValues));
    ReportRecalc(chan, kRecalcComputed);
    ReportBasis(chan);
    Lane(chan).pcaBasisValid = 1;
  }
  m_jobChan = -1;
  m_job.state.store(kFree, std::memory_order_release);
  CountDownPending();
}

// Every lane to `state` with nothing counted; no batch is pending any more.
void RestartEveryLane(uint32_t state) {
  for (int chan = 0; chan < NSP_LANES; ++chan) {
    Lane(chan).pcaCollected = 0;
    Lane(chan).pcaState = state;
  }
  CancelJob(-1);
  SetPendingToInFlight();
}

}  // namespace

void initPca() {
  shutdownPca();
  if (!NspStartingFresh()) memset(&nspmem->pca, 0, sizeof nspmem->pca);  // fresh: zeros already
  nspmem->pcaPending = 0;
  if (!Automatic())
    for (int chan = 0; chan < NSP_LANES; ++chan) Lane(chan).pcaState = kIdle;
}

void shutdownPca() {
  if (m_workerRunning) {
    SetJobStateAndWake(kStop);
    UtilThreadJoin(&m_worker);
    m_workerRunning = false;
  }
  m_job.state.store(kFree, std::memory_order_release);
  m_jobChan = -1;
}

void addToWCM(uint32_t start, int chan) {
  if (!LaneInRange(chan)) return;
  qzPKT_PREVIEW& lane = Lane(chan);
  if (lane.pcaState == kCollecting) {
    if (lane.pcaCollected == 0) ReportRecalc(chan, kRecalcCollecting);
    if (lane.pcaCollected < uint32_t(NSP_PCA_WAVES)) {
      float* row = dWCM[chan][lane.pcaCollected];
      const int L = PcaSpikeLength();
      for (int k = 0; k < L; ++k) row[k] = nspmem->records[(start + uint32_t(k)) & NSP_RING_MASK].filtered[chan].spike;
    }
  } else if (lane.pcaState == kPending) {
    return;  // the complete batch waits for its computation
  }
  if (++lane.pcaCollected < uint32_t(BatchSize())) return;
  lane.pcaCollected = 0;
  if (lane.pcaState == kCollecting) {
    ++nspmem->pcaPending;
    lane.pcaState = kPending;
  } else if (Automatic() && lane.pcaState < RenewalState()) {
    ++lane.pcaState;
    RenewIfDue(chan);
  }
}

bool PcaComputationInFlight() { return InFlight(); }

void procPCABasisVectors(uint32_t) {
  TakeResult();
  if (InFlight()) return;
  uint16_t& next = nspmem->pca.nextChan;
  for (int chan = next; chan < NSP_LANES; ++chan) {
    RenewIfDue(chan);
    if (Lane(chan).pcaState != kPending) continue;
    Lane(chan).pcaState = kIdle;
    HandOff(chan);  // the lane's count moves from pending to in flight
    RenewIfDue(chan);
    next = uint16_t(chan + 1);
    return;
  }
  next = 0;
}

void reSchedulePcaRecalcAll() { RestartEveryLane(kCollecting); }

void reSchedulePcaRecalcChan(int chan) {
  if (!LaneInRange(chan)) return;
  qzPKT_PREVIEW& lane = Lane(chan);
  if (lane.pcaState == kPending) CountDownPending();
  lane.pcaCollected = 0;
  lane.pcaState = kCollecting;
  CancelJob(chan);
}

void reSchedulePcaManual() { RestartEveryLane(kIdle); }

void reSchedulePcaForBasisDimensionChange() {
  for (int chan = 0; chan < NSP_LANES; ++chan) {
    qzPKT_PREVIEW& lane = Lane(chan);
    if (lane.pcaState == kPending) lane.pcaState = kCollecting;
    lane.pcaCollected = 0;
    lane.pcaBasisValid = 0;
  }
  CancelJob(-1);
  SetPendingToInFlight();
}

void ProcessPktFSBasis(const qzPKT_HEADER* request) {
  const auto& basis = *reinterpret_cast<const qzPKT_FS_BASIS*>(request);
  if (basis.chan == 0) {
    NspQueueEcho(request);
    SendBasisVectors();
    return;
  }
  if (basis.chan > uint32_t(NSP_LANES)) return;
  const int chan = int(basis.chan) - 1;
  const int L = PcaSpikeLength();
  // A basis shorter than the spike length is not loaded; the request is still answered.
  if (basis.mode == kBasisOfThree && request->dlen >= qzFsBasisDlen(uint32_t(L))) {
    auto& v = nspmem->pca.eigenvectors[chan];
    for (int i = 0; i < L; ++i)
      for (int k = 0; k < 3; ++k) v[i][k] = basis.basis[i][k];
    qzPKT_PREVIEW& lane = Lane(chan);
    if (lane.pcaState == kPending) CountDownPending();
    lane.pcaCollected = 0;
    lane.pcaState = kIdle;
    lane.pcaBasisValid = 1;
    CancelJob(chan);
  }
  NspQueueEcho(request);
}

void SendBasisVectors() {
  for (int chan = 0; chan < NSP_LANES; ++chan) SendBasisVectors(chan);
}

void SendBasisVectors(int chan) {
  if (Lane(chan).pcaBasisValid) ReportBasis(chan);
}

bool isInsidePCAFS(int unit, int chan, float x, float y, float z) {
  if (!LaneInRange(chan) || unit < 0 || unit >= SORT_MAX_UNITS) return false;
  const qzMANUALUNITMAPPING& mapping = nspmem->chan[chan].unitmapping[unit];
  return isInsideEllipsoid(x, y, z, mapping.center, mapping.axes);
}
