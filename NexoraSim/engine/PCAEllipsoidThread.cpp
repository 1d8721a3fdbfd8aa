#include "NexoraSim/engine/PCAEllipsoidThread.h"

#include "instlib/qzBuffers.h"
#include "instlib/qzChanRecord.h"
#include "instlib/qzChannels.h"
#include "instlib/qzGetters.h"
#include "instlib/qzPacket.h"
#include "instlib/qzSetters.h"
#include "instlib/qzSpikeCache.h"
#include "platform/kernel/Atomics.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>

namespace {

constexpr auto kPassInterval = std::chrono::milliseconds(100);

// Clustering must never hold up the pump or the windows; the lowest nice value of this
// thread alone still gets a share of a busy machine.
void LowerOwnPriority() { setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19); }

int AsInt(uint32_t value) { return value > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(value); }

}  // namespace

CPCAEllipsoidThread::CPCAEllipsoidThread(std::function<void()> progressStep, unsigned instance)
    : m_instance(instance), m_progressStep(std::move(progressStep)) {
  for (CEllipsoid& slot : m_ellipsoids) slot.Clear();
}

CPCAEllipsoidThread::~CPCAEllipsoidThread() { Stop(); }

void CPCAEllipsoidThread::SetParameters(const nexora::SortingParameters& parameters) {
  std::lock_guard lock(m_cs);
  m_parameters = nexora::ClampSortingParameters(parameters, nexora::kWorkerStartParameters);
}

nexora::SortingParameters CPCAEllipsoidThread::Parameters() const {
  std::lock_guard lock(m_cs);
  return m_parameters;
}

void CPCAEllipsoidThread::RequestChannels(uint32_t methodMask) {
  // The configuration image is read outside the lock.
  std::array<bool, kChannels> selected{};
  for (uint32_t chan = 1; chan <= kChannels; ++chan)
    selected[chan - 1] = qzIsChanSortingMethod(chan, methodMask, m_instance);

  bool start = false;
  {
    std::lock_guard lock(m_cs);
    if (m_bStop) return;
    bool any = false;
    for (uint32_t i = 0; i < kChannels; ++i) {
      if (!selected[i]) continue;
      m_state[i] = kRequested;
      any = true;
    }
    if (any && m_nWorker == kNoWorker) {
      m_nWorker = kWorkerRunning;
      start = true;
    }
  }
  if (start) Start();
}

void CPCAEllipsoidThread::OnBasisReport(uint32_t chan) {
  if (chan < 1 || chan > kChannels) return;
  {
    std::lock_guard lock(m_cs);
    // Only spikes projected onto the new basis count.
    if (qzSPKBUFF* spikes = qzGetSpikeBuffer(m_instance)) qzResetSpikeCount(spikes, chan);
    if (m_nWorker == kWorkerRunning && chan <= kBasisChannels && m_state[chan - 1] != kIdle)
      m_state[chan - 1] = kData;
  }
  ProgressStep();
}

void CPCAEllipsoidThread::AbandonWaitingChannels() {
  std::lock_guard lock(m_cs);
  for (uint16_t& state : m_state)
    if (state == kRequested || state == kData) state = kIdle;
  ++m_nAbandonRound;
}

void CPCAEllipsoidThread::Stop() {
  {
    std::lock_guard lock(m_cs);
    m_bStop = true;
  }
  m_worker.Stop();
  std::lock_guard lock(m_cs);
  m_nWorker = kNoWorker;
}

CPCAEllipsoidThread::ChannelState CPCAEllipsoidThread::State(uint32_t chan) const {
  if (chan < 1 || chan > kChannels) return kIdle;
  std::lock_guard lock(m_cs);
  return static_cast<ChannelState>(m_state[chan - 1]);
}

bool CPCAEllipsoidThread::WorkerRunning() const {
  std::lock_guard lock(m_cs);
  return m_nWorker == kWorkerRunning;
}

bool CPCAEllipsoidThread::Start() {
  // A worker that ended has already given up the state; it only has to return.
  m_worker.Join();
  uint32_t waveBasisSize = 0;
  qzGetSSStatistics(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                    &waveBasisSize, nullptr, m_instance);
  m_nMinPoints = MinPointsFor(waveBasisSize);
  if (m_worker.Start([this] { Run(); })) return true;
  std::lock_guard lock(m_cs);
  m_nWorker = kNoWorker;  // a later request may try again
  return false;
}

void CPCAEllipsoidThread::Run() {
  LowerOwnPriority();
  for (;;) {
    nexora::SortingParameters parameters;
    uint32_t round = 0;
    const int32_t taken = TakeNextChannel(&parameters, &round);
    if (taken == kNoWorker) return;
    if (taken >= 0) {
      const uint32_t chan = static_cast<uint32_t>(taken) + 1;
      if (CollectPoints(chan) >= m_nMinPoints)
        ClusterChannel(chan, parameters);
      else
        ReturnChannel(static_cast<uint32_t>(taken), round);
    }
    if (!Pause()) return;
  }
}

int32_t CPCAEllipsoidThread::TakeNextChannel(nexora::SortingParameters* parameters, uint32_t* round) {
  std::lock_guard lock(m_cs);
  *parameters = m_parameters;
  *round = m_nAbandonRound;
  bool waiting = false;
  for (uint32_t i = 0; i < kChannels; ++i) {
    if (m_state[i] == kData) {
      m_state[i] = kTaken;
      return static_cast<int32_t>(i);
    }
    waiting = waiting || m_state[i] == kRequested;
  }
  m_nWorker = waiting ? kWorkerRunning : kNoWorker;
  return m_nWorker;
}

void CPCAEllipsoidThread::ReturnChannel(uint32_t index, uint32_t round) {
  std::lock_guard lock(m_cs);
  // A new request or basis report meanwhile has already set the channel's next state.
  if (m_state[index] != kTaken) return;
  // Tried again once more spikes have arrived; a phase given up meanwhile leaves it idle,
  // never taken for good.
  const bool stillWanted = m_nWorker == kWorkerRunning && index < kBasisChannels && round == m_nAbandonRound;
  m_state[index] = stillWanted ? kData : kIdle;
}

size_t CPCAEllipsoidThread::CollectPoints(uint32_t chan) {
  m_points.clear();
  qzSPKCACHE* cache = nullptr;
  if (qzGetSpikeCache(chan, &cache, m_instance) != 0 || !cache) return 0;
  // Any program may write into the cache: its words are bounded before use.
  const uint32_t slots = std::min(platform::LoadAcquire(&cache->slotCount), qzSPIKE_SLOTS);
  if (slots == 0) return 0;
  const uint32_t written = platform::LoadAcquire(&cache->spikesWritten);
  uint32_t head = platform::LoadAcquire(&cache->nextSlot);
  if (head >= slots) head = 0;
  const uint32_t n = std::min(slots, written);
  m_points.reserve(n);
  for (uint32_t i = 1; i <= n; ++i) {
    const uint32_t slot = head >= i ? head - i : head + slots - i;
    float xyz[3];
    // The pump may be replacing this slot: a torn point may be garbage, never a crash.
    std::memcpy(xyz, cache->spikes[slot].fPattern, sizeof xyz);
    if (!std::isfinite(xyz[0]) || !std::isfinite(xyz[1]) || !std::isfinite(xyz[2])) continue;
    m_points.push_back(qzPcaPoint{0, xyz[0], xyz[1], xyz[2]});
  }
  return m_points.size();
}

void CPCAEllipsoidThread::ClusterChannel(uint32_t chan, const nexora::SortingParameters& parameters) {
  CollectPoints(chan);
  uint32_t options = 0;
  if (qzGetAinpSpikeOptions(chan, &options, nullptr, m_instance) != 0) return;
  // Never fit to groups left over from another channel.
  m_model.Reset();
  switch (options & qzSPKOPT_SORT_MASK) {
    case qzSPKOPT_SORT_KMEANS:
      m_model.RunKMeans(AsInt(parameters.groups), m_points, parameters.outlierFactor, parameters.mergeFactor,
                        AsInt(parameters.minGroupSize));
      break;
    case qzSPKOPT_SORT_DBSCAN:
      m_model.RunDbscan(m_points, kDensityRadius, AsInt(parameters.minGroupSize), parameters.mergeFactor);
      break;
    case qzSPKOPT_SORT_EM:
      // This method has no clustering of its own on the PC: nothing is sent, but the
      // channel's step is done.
      ProgressStep();
      return;
    default:
      return;  // no method, or several: nothing to do
  }

  for (int k = 0; k < 5; ++k) m_ellipsoids[k].Clear();
  int fitted = 0;
  for (int g = 0; g < CClusterModel::kMaxGroups; ++g) {
    const CPointList& group = m_model.Group(g);
    if (group.Empty()) continue;
    m_ellipsoids[fitted++].FitToPoints(group, group.Centroid());
  }
  SendUnitMapping(chan);
  ProgressStep();
}

void CPCAEllipsoidThread::SendUnitMapping(uint32_t chan) {
  qzMANUALUNITMAPPING entries[5];
  if (qzGetChanUnitMapping(chan, entries, m_instance) != 0) return;
  for (int k = 0; k < 5; ++k) {
    const CEllipsoid& slot = m_ellipsoids[k];
    entries[k].valid = slot.m_valid ? 1u : 0u;
    if (!slot.m_valid) continue;  // the unit keeps its old shape
    // The 16-bit getters saturate, so a far-out cluster cannot wrap around.
    slot.GetCenterShort(entries[k].center);
    slot.GetAxis1Short(entries[k].axes[0]);
    slot.GetAxis2Short(entries[k].axes[1]);
    slot.GetAxis3Short(entries[k].axes[2]);
    entries[k].phi = 0;
  }
  qzSetChanUnitMapping(chan, entries, m_instance);
}

bool CPCAEllipsoidThread::Pause() { return m_worker.SleepFor(kPassInterval); }

void CPCAEllipsoidThread::ProgressStep() {
  if (m_progressStep) m_progressStep();
}
