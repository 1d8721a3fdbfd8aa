// Filter, n-trode, video-tracking and file-configuration requests; the heartbeat with the
// recording keep-alive; hard and soft resets.

#include "tavrelserver/core/nspServer.h"

#include "tavrelserver/core/nspAinpProc.h"
#include "tavrelserver/core/nspAnalogOut.h"
#include "tavrelserver/core/nspDigitalOut.h"
#include "tavrelserver/core/nspDinpProc.h"
#include "tavrelserver/core/nspImage.h"
#include "tavrelserver/core/nspLoop.h"
#include "tavrelserver/core/nspParams.h"
#include "tavrelserver/core/nspServerInternal.h"
#include "tavrelserver/core/nspTransport.h"
#include "tavrelserver/core/vfd.h"
#include "tavrelserver/host/nspHost.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

// A keep-alive may be up to 60000 samples old; at 60001 proc_heartbeat declares the recording
// stopped.
constexpr uint32_t kKeepAliveSamples = 60001;

// The coefficients of a filter request as the table keeps them (section 1 a1 a2 b1 b2,
// section 2 a1 a2 b1 b2, gain): false when one is not a finite single-precision value.
bool TableCoefficients(const qzPKT_FILTINFO& request, float* table) {
  const double values[9] = {request.sos1a1, request.sos1a2, request.sos1b1, request.sos1b2, request.sos2a1,
                            request.sos2a2, request.sos2b1, request.sos2b2, request.gain};
  // All nine values are checked before the first is written, so a refused request leaves the table
  // entry whole. A value such as 1e39 is finite as a double but too large for a float.
  for (double value : values)
    if (!std::isfinite(value) || std::fabs(value) > FLT_MAX) return false;
  for (int k = 0; k < 9; ++k) table[k] = float(values[k]);
  return true;
}

void StoreFileCfg(const qzPKT_HEADER* request) {
  // The copy also brings the request's header time, which starts the keep-alive interval that
  // proc_heartbeat measures.
  memcpy(&fileCfgPkt, request, sizeof fileCfgPkt);
  fileCfgPkt.header.type = qzTYPE_FILECFG_REPORT;  // kept as the report it is sent as
  // Never reported longer than the record it is kept in.
  fileCfgPkt.header.dlen = std::min<uint16_t>(fileCfgPkt.header.dlen, (sizeof fileCfgPkt - qzPKT_HEADER_SIZE) / 4);
}

void ClearTimeFields() {
  nspmem->sysinfo.header.time = 0;
  nspmem->procinfo.header.time = 0;
  for (qzPKT_BANKINFO& bank : nspmem->bank) bank.header.time = 0;
  for (qzPKT_GROUPINFO& group : nspmem->group) group.header.time = 0;
  for (qzPKT_FILTINFO& filter : nspmem->filter) filter.header.time = 0;
  for (qzPKT_CHANINFO& chan : nspmem->chan) chan.header.time = 0;
}

}  // namespace

void NspFilterSet(const qzPKT_HEADER* request) {
  const auto* set = reinterpret_cast<const qzPKT_FILTINFO*>(request);
  const uint32_t number = set->filter;
  // A number outside 1..NSP_FILTERS changes nothing, yet the request is still echoed at the end.
  if (number >= 1 && number <= NSP_FILTERS) {
    qzPKT_FILTINFO& record = nspmem->filter[number - 1];
    record.header.chid = qzCHID_CONFIG;
    record.header.type = qzTYPE_FILTINFO_REPORT;
    record.header.dlen = (sizeof record - qzPKT_HEADER_SIZE) / 4;
    record.proc = set->proc;
    record.filter = number;
    record.desc = set->desc;
    // The label comes from the request and may fill its field without an end mark, so the last
    // byte is forced to 0.
    record.desc.label[sizeof record.desc.label - 1] = '\0';
    TableCoefficients(*set, nspmem->filterCoefs[number - 1]);  // unusable values keep the old ones
    // Lanes that use this filter have it set again, after the table entry was written, so that the
    // new coefficients are the ones found. One lane may use it for both its continuous and its
    // spike filter.
    for (int lane = 0; lane < NSP_LANES; ++lane) {
      if (nspmem->chan[lane].smpfilter == number) SetAinpSmpFilter(lane, number);
      if (nspmem->chan[lane].spkfilter == number) SetAinpSpkFilter(lane, number);
    }
  }
  NspQueueEcho(request);
}

void NspNTrodeSet(const qzPKT_HEADER* request) {
  const auto* set = reinterpret_cast<const qzPKT_NTRODEINFO*>(request);
  if (set->ntrode < 1 || set->ntrode > NSP_NTRODES) return;
  qzPKT_NTRODEINFO& record = nspmem->ntrode[set->ntrode - 1];
  // Only the label, the ellipses and the feature space are taken over. The report is sent from the
  // stored record, whose other fields stay as they were, and a number out of range gets no reply.
  memcpy(record.label, set->label, sizeof record.label);
  memcpy(record.ellipses, set->ellipses, sizeof record.ellipses);
  record.featurespace = set->featurespace;
  QueueTesPkt(&record.header);
}

void NspVideoTracking(const qzPKT_HEADER* request) {
  NspQueueEcho(request);
  qzPKT_KINETRA packet;
  memcpy(&packet, request, sizeof packet);
  packet.header.type = qzReportType(packet.header.type);
  packet.header.dlen = (sizeof packet - qzPKT_HEADER_SIZE) / 4;
  // The fourth 32-bit word after the header, taken from the request itself; mode 6 passes it on as
  // the second clock argument.
  const uint32_t fourth = reinterpret_cast<const uint32_t*>(request + 1)[3];
  switch (packet.mode) {
    case qzKINETRA_VIDEO_SOURCE:
      if (packet.id == 1) g_videoSource = packet;
      break;
    case qzKINETRA_TRACK_OBJECT:
      if (packet.id >= 1 && packet.id <= qzMAX_TRACKOBJS) g_videoTracking[packet.id - 1] = packet;
      break;
    case qzKINETRA_STATE:
      if (packet.value == 1) {
        // Only the value 1 clears the video source and every tracked object; other values leave
        // them alone.
        g_videoSource = qzPKT_KINETRA{};
        for (qzPKT_KINETRA& tracked : g_videoTracking) tracked = qzPKT_KINETRA{};
      }
      break;
    case 5: g_nTimestampDsiplayPeriod = packet.value; break;
    case 6: TavrelStartSynchClock(packet.value, fourth); break;
    default: break;
  }
}

// The first four options change the display and replace the stored configuration, which
// proc_heartbeat and proc_softreset later consult. Other options apart from the keep-alive are
// ignored.
void ProcessPktFileCfg(const qzPKT_HEADER* request) {
  const auto* set = reinterpret_cast<const qzPKT_FILECFG*>(request);
  switch (set->options) {
    case qzFILECFG_RECORDING:
      VfdWrite("Recording", nullptr);
      StoreFileCfg(request);
      ProcessAnalogOutRecordingStart();
      ProcessDigitalOutRecordingStart();
      break;
    case qzFILECFG_STOPPED:
      NspShowState("Running", nullptr);
      StoreFileCfg(request);
      break;
    case qzFILECFG_PAUSED:
      VfdWrite("Recording Paused", nullptr);
      StoreFileCfg(request);
      break;
    case qzFILECFG_TIMEDOUT:
      VfdWrite("Recording Timed out", nullptr);
      StoreFileCfg(request);
      break;
    // Only the time moves, so the stored option stays as it was. A keep-alive with time 100000
    // lets a recording run until clock 160001.
    case qzFILECFG_KEEPALIVE: fileCfgPkt.header.time = request->time; break;
    default: break;
  }
}

void proc_heartbeat() {
  // The clock is compared with the stored time before the unsigned subtraction, because a time
  // ahead of the clock would wrap to a huge age and stop the recording at once.
  const uint64_t clock = nspmem->clock;
  TransportHeartbeat(clock, NspInstrumentByte());
  // A recording whose keep-alive stopped coming is reported as stopped.
  if (fileCfgPkt.options == qzFILECFG_RECORDING && clock >= fileCfgPkt.header.time &&
      clock - fileCfgPkt.header.time >= kKeepAliveSamples) {
    NspShowState("Running", nullptr);
    // Leaving the recording option also makes the next heartbeats skip this branch, so the stop is
    // reported once.
    fileCfgPkt.options = qzFILECFG_STOPPED;
    fileCfgPkt.recording = 0;
    fileCfgPkt.extctrl = 1;
    QueueTesPkt(&fileCfgPkt.header);
  }
}

void proc_hardreset() {
  NspResetTimingStatistics();
  {
    // Unlike proc_softreset, this also empties the sample ring, ends pending previews and zeroes
    // the times of the stored records.
    DeviceRestart(true);
    NspRingHeader& ring = nspmem->ring;
    ring.write = ring.filter = ring.detect = ring.output = 0;
    // The trail index starts behind slot 0 and wraps through the mask: a spike length of 48 puts
    // it 2 * 48 + 16 = 112 slots back.
    ring.trail = (0u - (2 * nspmem->sysinfo.spikelen + 16)) & NSP_RING_MASK;
    ring.lncPhase = 639;
    memset(static_cast<void*>(nspmem->records), 0, sizeof nspmem->records);
    // These marks must follow the memset above, which would erase them.
    nspmem->records[0].frontEnd[0].header[0] = 1;  // the data source's marks of a fresh ring
    nspmem->records[0].frontEnd[0].header[1] = 2;
    memset(nspmem->previewCountdown, 0, sizeof nspmem->previewCountdown);
    ClearTimeFields();
  }
  TransportReset(nspmem, 0);
  // The run level is set before the system report is sent, so that the report carries it.
  nspmem->sysinfo.runlevel = 30;
  FlushTesPktQueue();
  NspSendSystemReportNow();
  ClearDinpSynchState();
  NspShowState("Standby", " ");
}

void proc_softreset() {
  DeviceRestart(false);
  nspmem->dinpSync = 0xFFFF;
  nspmem->sysinfo.runlevel = qzRUNLEVEL_RUNNING;
  NspResetTimingStatistics();
  TransportReset(nspmem, 0);
  // The stored record's type is changed first, so that the report below goes out as a run-level
  // report.
  nspmem->sysinfo.header.type = qzTYPE_SYSINFO_RUNLEVEL_REPORT;
  FlushTesPktQueue();
  NspSendSystemReportNow();
  // With the time at 0, a recording that was under way is declared stopped once the clock reaches
  // 60001, unless a keep-alive or a new recording request arrives first.
  fileCfgPkt.header.time = 0;
  if (fileCfgPkt.options == qzFILECFG_RECORDING) VfdWrite("Recording", nullptr);
  else NspShowState("Running", nullptr);
}
