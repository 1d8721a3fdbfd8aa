// The processing loop: one thread, never blocking, driving the 30 kHz sample clock.

#include "tavrelserver/core/nspLoop.h"

#include "tavrelserver/core/nspAinpProc.h"
#include "tavrelserver/core/nspAnalogOut.h"
#include "tavrelserver/core/nspDigitalOut.h"
#include "tavrelserver/core/nspDinpProc.h"
#include "tavrelserver/core/nspImage.h"
#include "tavrelserver/core/nspLog.h"
#include "tavrelserver/core/nspNetwork.h"
#include "tavrelserver/core/nspPCA.h"
#include "tavrelserver/core/nspParams.h"
#include "tavrelserver/core/nspSerialProcFunc.h"
#include "tavrelserver/core/nspServer.h"
#include "tavrelserver/core/nspSpikeProc.h"
#include "tavrelserver/core/nspTransport.h"
#include "tavrelserver/host/nspHost.h"
#include "tavrelserver/host/os/osUtilities.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

std::atomic<bool> g_bStopRequested{false};

namespace {

constexpr uint32_t kBacklogNotice = 7992;       // records: the ring is nearly full
constexpr uint64_t kNoticeSpacing = 3996;       // samples between two notices at least
constexpr uint64_t kContainerCheckSamples = 30000;
constexpr uint32_t kFlushRealTimeTicks = 30;    // 1 ms of the 30 kHz real-time clock
constexpr uint64_t kFlushNs = 1000000;          // or 1 ms of the monotonic clock

// Timing statistics.
uint32_t m_latencyMin, m_latencyMax, m_latencyAvg;
uint32_t m_passMin, m_passMax, m_passAvg;
uint16_t m_maxBacklog;
uint64_t m_passSum, m_passSumOfAverages;
uint32_t m_passCount, m_passAverageCount;

qzPKT_LOG m_overflowNotice;
uint64_t m_lastNoticeClock = 0;
uint64_t m_lastContainerCheck = 0;
uint32_t m_lastFlushTicks = 0;
uint64_t m_lastFlushNs = 0;
uint64_t m_lastStandbyCheckNs = 0;
uint64_t m_receiveSliceNs = 125000;
uint64_t m_pluginPeriodNs = 100000000;

constexpr uint32_t kFilterLag = 2;  // records the filter stays behind the source
// A pass takes every sample tick that is due, at most this many (10 ms at 30 kHz), so the
// receive slice comes round again even when the loop has fallen behind.
constexpr uint32_t kMaxTicksPerPass = 300;
// Records each stage may catch up in one go after the stages' distances changed.
constexpr uint32_t kMaxCatchUp = 256;
// While running, the loop sleeps until this many samples are due (about 0.33 ms), so a pass
// handles a small batch of records instead of waking for every one.
constexpr uint32_t kSamplesPerWake = 10;
constexpr uint64_t kRunningWaitNs = 1000000;    // the queue leaves once a millisecond
constexpr uint64_t kStandbyWaitNs = 100000000;  // the plug-in period

constexpr uint32_t kHeartbeatSamples = 300;  // a heartbeat at every multiple of 300 of the clock
// ... but never closer than half that, and one at least every two periods: a short played
// range that loops at its start neither floods heartbeats nor goes without them.
uint32_t m_sinceHeartbeat = UINT32_MAX;

// A record the file playback plays only to settle the filters, or one a seek left behind.
bool Unheard(const NspSampleRecord& record) {
  return (record.sourceFlags & (NSP_RECORD_SILENT | NSP_RECORD_DROPPED)) != 0;
}

void HeartbeatWhenDue(uint64_t clock) {
  if (m_sinceHeartbeat < UINT32_MAX) ++m_sinceHeartbeat;
  const bool onTime = clock % kHeartbeatSamples == 0 && m_sinceHeartbeat >= kHeartbeatSamples / 2;
  if (!onTime && m_sinceHeartbeat < 2 * kHeartbeatSamples) return;
  proc_heartbeat();
  m_sinceHeartbeat = 0;
}

// Takes datagrams until none waits, but not past the receive slice: a flood of requests
// waits in the socket for the next pass instead of starving the sample clock.
void ReceiveSlice() {
  const uint64_t start = UtilHiResGetTicks();
  while (proc_recvpkt() == 0)
    if (UtilHiResGetTicks() - start >= m_receiveSliceNs) return;
}

// The queue leaves at least once a millisecond while running.
void FlushWhenDue(uint64_t now) {
  if (g_params.realTimeTicks - m_lastFlushTicks < kFlushRealTimeTicks && now - m_lastFlushNs < kFlushNs) return;
  FlushTesPktQueue();
  m_lastFlushTicks = g_params.realTimeTicks;
  m_lastFlushNs = now;
}

void NoteBacklog() {
  const uint32_t backlog = NspRingDistance(nspmem->ring.output, NspLoadWriteIndex());
  if (backlog <= m_maxBacklog) return;
  m_maxBacklog = uint16_t(backlog);
  const uint64_t clock = nspmem->clock;
  if (backlog > kBacklogNotice && clock - m_lastNoticeClock > kNoticeSpacing) {
    QueueTesPkt(&m_overflowNotice.header);
    m_lastNoticeClock = clock;
  }
}

bool FilterStage() {
  NspRingHeader& ring = nspmem->ring;
  if (NspRingDistance(ring.filter, NspLoadWriteIndex()) <= kFilterLag) return false;
  ProcessPluginEvents();
  if (nspmem->lncEnabled) proc_lnc();
  DeviceRouteOutputs(ring.filter);
  NspSampleRecord& record = nspmem->records[ring.filter];
  ProcessAinpSignals(&record, nspmem->lncHard[ring.lncPhase % NSP_LNC_ROWS], ring.filter);
  NoteBacklog();
  record.dout = 0;
  ring.filter = (ring.filter + 1) & NSP_RING_MASK;
  return true;
}

bool DetectionStage() {
  NspRingHeader& ring = nspmem->ring;
  if (NspRingDistance(ring.detect, ring.filter) <= NspDetectionLag(nspmem->sysinfo.spikelen)) return false;
  if (!Unheard(nspmem->records[ring.detect])) FindSpikes(ring.detect);
  ring.detect = (ring.detect + 1) & NSP_RING_MASK;
  return true;
}

void NoteLatency(uint32_t latency) {
  if (latency < m_latencyMin) m_latencyMin = latency;
  if (latency > m_latencyMax) m_latencyMax = latency;
  m_latencyAvg = (latency + 7 * m_latencyAvg) / 8;
}

void NotePassTime(uint64_t ticks) {
  const uint32_t t = ticks > UINT32_MAX ? UINT32_MAX : uint32_t(ticks);
  if (t < m_passMin) m_passMin = t;
  if (t > m_passMax) m_passMax = t;
  m_passSum += t;
  if (++m_passCount < 128) return;
  m_passSumOfAverages += m_passSum / 128;
  m_passSum = 0;
  m_passCount = 0;
  if (++m_passAverageCount < 128) return;
  m_passAvg = uint32_t(m_passSumOfAverages / 128);
  m_passSumOfAverages = 0;
  m_passAverageCount = 0;
}

// A tail record sends only what travels with it: events of the range's end that the stages
// could not take with its records, the spikes of an event file alone among them. They carry
// the time of the range's last sample, which the tail record holds; the clock has already gone
// one past it and stays there.
void SendTailEvents(NspSampleRecord* record, uint32_t index) {
  const uint64_t clock = nspmem->clock;
  nspmem->clock = NspRecordTime(*record);
  TavrelSendRecordEvents(index);
  if (!TavrelHasNsx()) proc_spikepkts(nspmem->clock, index);
  TavrelSendRecordSpikes(index);
  ProcessDinpData(record, nspmem->clock);
  SendSerialInputEvent(record);
  TavrelSendRecordEventsBehindInputs(index);
  nspmem->clock = clock;
}

bool OutputStage(uint64_t passStart) {
  NspRingHeader& ring = nspmem->ring;
  if (NspRingDistance(ring.output, ring.detect) <= NspOutputLag(nspmem->sysinfo.spikelen)) return false;
  if (TavrelHoldsRecord(ring.output)) return false;  // paused, or at the end of a step
  NspSampleRecord* record = &nspmem->records[ring.output];
  if (record->sourceFlags & (NSP_RECORD_DROPPED | NSP_RECORD_TAIL)) {
    if (record->sourceFlags & NSP_RECORD_TAIL) SendTailEvents(record, ring.output);
    NspStoreOutputIndex((ring.output + 1) & NSP_RING_MASK);
    return true;
  }
  NoteLatency(NspRingDistance(ring.output, NspLoadWriteIndex()));
  if (record->sourceFlags & NSP_RECORD_TIMED) nspmem->clock = NspRecordTime(*record);
  const uint64_t clock = nspmem->clock;
  HeartbeatWhenDue(clock);
  if (g_nTimestampDsiplayPeriod != 0 && clock % g_nTimestampDsiplayPeriod == 0) {
    printf("                        %lu        \r", static_cast<unsigned long>(clock));
    fflush(stdout);
  }
  if (clock - m_lastContainerCheck > kContainerCheckSamples) {
    CheckPluginContainer();
    m_lastContainerCheck = clock;
  }
  if (!Unheard(*record)) {
    if (nspmem->pcaPending != 0) procPCABasisVectors(uint32_t(clock));
    proc_protocol_monitor(clock);
    TavrelSendRecordEvents(ring.output);
    proc_smpgroups();
    proc_spikepkts(clock, ring.output);
    TavrelSendRecordSpikes(ring.output);
    proc_previewpkts();
    ProcessDinpData(record, clock);
    ProcessSerialInputData(record, clock);
    TavrelSendRecordEventsBehindInputs(ring.output);
    ProcessDigitalOutputs(record);
    ProcessAnalogOut(record, nspmem->aoutSource);
  }
  nspmem->clock = nspmem->clock + 1;  // from the value the clock handshake may have loaded
  NspStoreOutputIndex((ring.output + 1) & NSP_RING_MASK);
  NotePassTime(UtilHiResGetTicks() - passStart);
  return true;
}

// The stages in their order, each record going through all three; a stage that fell
// behind its distance (the distances changed) catches up within the bound.
void RunStages(uint64_t passStart) {
  for (uint32_t n = 0; n < kMaxCatchUp; ++n) {
    const bool filtered = FilterStage();
    const bool detected = DetectionStage();
    const bool sent = OutputStage(passStart);
    if (!filtered && !detected && !sent) return;
    FlushWhenDue(UtilHiResGetTicks());
  }
}

// Every sample tick that is due: the source writes a record on each, the stages follow.
// The link sources are processed only on a tick, as their clock paces the ring.
void RunSamples(bool tick, uint64_t passStart) {
  const bool link = NspIsLinkDevice(g_params.deviceType);
  for (uint32_t n = 1;; ++n) {
    if (!link || tick) RunStages(passStart);
    if (n == kMaxTicksPerPass) return;  // the next pass begins with the next tick
    tick = DeviceOnIdle() != 0;
    if (!tick) return;
  }
}

// Sleeps until the source has a batch of samples due, the queue must leave or a datagram
// arrives: the loop never spins while it waits.
void WaitForWork() {
  if (g_bStopRequested.load()) return;
  const uint32_t level = nspmem->sysinfo.runlevel;
  const bool running = level == qzRUNLEVEL_RUNNING;
  uint64_t wait = running || DeviceIsPaced() || NspConfigurationDumpPending() ? kRunningWaitNs : kStandbyWaitNs;
  if (running) wait = std::min(wait, DeviceNsUntilDue(kSamplesPerWake));
  if (wait > 0) NetWaitForDatagram(wait);
}

}  // namespace

uint32_t NspStageRecords(uint32_t spikeLength) {
  return kFilterLag + NspDetectionLag(spikeLength) + NspOutputLag(spikeLength);
}

void NspResetTimingStatistics() {
  m_latencyMin = m_passMin = UINT32_MAX;
  m_latencyMax = m_latencyAvg = m_passMax = m_passAvg = 0;
  m_maxBacklog = 0;
  m_sinceHeartbeat = UINT32_MAX;  // the first record sent after a reset has one
  m_passSum = m_passSumOfAverages = 0;
  m_passCount = m_passAverageCount = 0;
}

void NspPrintTimingStatistics() {
  lprintf(false, "##### Timing Statistics #####\n");
  if (m_latencyMax >= m_latencyMin) {
    lprintf(false, "Time from end of interrupt to processing start in main (uproc_xxxlatency)\n");
    lprintf(false, "    min = %u, ", m_latencyMin);
    lprintf(false, "max = %u, ", m_latencyMax);
    lprintf(false, "avg = %u\n", m_latencyAvg);
    lprintf(false, "Time of a processing pass in main (uproc_xxxcomp)\n");
    lprintf(false, "    min = %u, ", m_passMin);
    lprintf(false, "max = %u, ", m_passMax);
    lprintf(false, "avg = %u\n", m_passAvg);
    lprintf(false, "Record buffer size (uproc_xxxbuff)\n");
    lprintf(false, "    max = %u\n", unsigned(m_maxBacklog));
  } else {
    lprintf(false, "  < no interrupts occurred to collect statistics >\n");
  }
  lprintf(false, "Datagrams not sent: %u, packets too long to send: %u\n", g_nSendFailures, g_nOversizePackets);
  lprintf(false, "Malformed datagrams: %u, refused requests: %u, records the source could not write: %u\n",
          g_nMalformedDatagrams, g_nRefusedRequests, g_nRingOverruns);
}

void proc_lnc() {
  uint32_t& phase = nspmem->ring.lncPhase;
  if (phase < 500) {
    ++phase;
    return;
  }
  if (phase == 500)
    for (int row = 501; row < NSP_LNC_ROWS; ++row)
      memcpy(nspmem->lncHard[row], nspmem->lncHard[500], sizeof nspmem->lncHard[row]);
  phase = 0;
}

bool NspLoopPass() {
  qzPKT_SYSINFO& sys = nspmem->sysinfo;
  if (g_bStopRequested.load()) {
    printf("CTRL+C detected...stopping....\n");
    sys.runlevel = NSP_RUNLEVEL_EXIT;
  }
  if (sys.runlevel >= NSP_RUNLEVEL_EXIT) return false;
  nspmem->dinpSync = 0;
  if (sys.runlevel == qzRUNLEVEL_HARDRESET) {
    proc_hardreset();
  } else if (sys.runlevel == qzRUNLEVEL_SOFTRESET) {
    proc_softreset();
    DeviceStart();
  }
  const bool sampleTick = DeviceOnIdle() != 0;
  ReceiveSlice();
  NspServeConfigurationDump();
  const uint32_t level = sys.runlevel;
  const uint64_t now = UtilHiResGetTicks();
  if ((level == qzRUNLEVEL_STARTUP || level == 30) && now - m_lastStandbyCheckNs >= m_pluginPeriodNs) {
    CheckPluginContainer();
    ProcessPluginEvents();
    FlushTesPktQueue();
    m_lastStandbyCheckNs = now;
  }
  const uint64_t passStart = UtilHiResGetTicks();
  if (level != qzRUNLEVEL_RUNNING) return true;
  FlushWhenDue(passStart);
  NspNoteSpikeOptions();
  RunSamples(sampleTick, passStart);
  FlushWhenDue(UtilHiResGetTicks());
  return true;
}

void NspPrepareLoop() {
  const double frequency = UtilHiResGetFreq();
  m_receiveSliceNs = uint64_t(frequency / 1000 / 8);
  m_pluginPeriodNs = uint64_t(frequency / 1000 * 100);
  NspFillLogPacket(&m_overflowNotice, qzLOG_MODE_CRITICAL, "Buffer overflow!");
  NspResetTimingStatistics();
}

void NspProcessingLoop() {
  while (NspLoopPass()) WaitForWork();
}
