// Receiving, checking and dispatching the requests of the configuration protocol; the
// system set, the run levels and the whole-configuration dump.

#include "tavrelserver/core/nspServer.h"

#include "tavrelserver/core/nspAinpProc.h"
#include "tavrelserver/core/nspAnalogOut.h"
#include "tavrelserver/core/nspDefaults.h"
#include "tavrelserver/core/nspDigitalOut.h"
#include "tavrelserver/core/nspImage.h"
#include "tavrelserver/core/nspLog.h"
#include "tavrelserver/core/nspMultiRates.h"
#include "tavrelserver/core/nspNetwork.h"
#include "tavrelserver/core/nspPCA.h"
#include "tavrelserver/core/nspParams.h"
#include "tavrelserver/core/nspServerInternal.h"
#include "tavrelserver/core/nspSort.h"
#include "tavrelserver/core/nspTransport.h"
#include "tavrelserver/core/vfd.h"
#include "tavrelserver/host/os/osUtilities.h"
#include "tavrelserver/host/nspHost.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

qzPKT_FILECFG fileCfgPkt;
qzPKT_KINETRA g_videoSource;
qzPKT_KINETRA g_videoTracking[qzMAX_TRACKOBJS];
uint64_t g_nTimestampDsiplayPeriod = 0;
uint32_t g_nMalformedDatagrams = 0;
uint32_t g_nRefusedRequests = 0;

namespace {

alignas(8) uint8_t m_recvBuffer[NSP_REQUEST_BUFFER];

constexpr uint32_t kRunLevelPlainState = 60;
constexpr uint32_t kRunLevelUpdate = 78;
constexpr uint8_t kOldRunLevelType = 0x92;

uint16_t ReadU16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t ReadU32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// The payload words each request's handler reads: a shorter request is refused.
uint32_t MinimumWords(uint16_t type) {
  auto words = [](size_t bytes) { return uint32_t((bytes - qzPKT_HEADER_SIZE) / 4); };
  if (type >= 0xC0 && type <= 0xCF) return type == qzTYPE_CHANINFO_SET ? qzCHANSET_DLEN : qzChanSetDlen(type);
  switch (type) {
    case qzTYPE_SYSINFO_SET:
    case qzTYPE_SYSINFO_SPKLEN_SET:
    case qzTYPE_SYSINFO_RUNLEVEL_SET: return words(sizeof(qzPKT_SYSINFO));
    case qzTYPE_FILTINFO_SET: return words(sizeof(qzPKT_FILTINFO));
    case qzTYPE_ADAPTFILTINFO_SET: return words(sizeof(qzPKT_ADAPTFILTINFO));
    case qzTYPE_REFELECFILTINFO_SET: return words(sizeof(qzPKT_REFELECFILTINFO));
    case qzTYPE_NTRODEINFO_SET: return words(sizeof(qzPKT_NTRODEINFO));
    case qzTYPE_LNC_SET: return words(sizeof(qzPKT_LNC));
    case qzTYPE_COMMENT_SET: return qzCommentDlen(0);
    case qzTYPE_KINETRA_SET: return words(sizeof(qzPKT_KINETRA));
    case qzTYPE_AOUT_WAVEFORM_SET: return words(sizeof(qzPKT_AOUT_WAVEFORM));
    case qzTYPE_SS_MODEL_SET: return words(sizeof(qzPKT_SS_MODEL));
    case qzTYPE_SS_DETECT_SET: return words(sizeof(qzPKT_SS_DETECT));
    case qzTYPE_SS_ARTIF_REJECT_SET: return words(sizeof(qzPKT_SS_ARTIF_REJECT));
    case qzTYPE_SS_NOISE_BOUNDARY_SET: return words(sizeof(qzPKT_SS_NOISE_BOUNDARY));
    case qzTYPE_SS_STATISTICS_SET: return words(sizeof(qzPKT_SS_STATISTICS));
    case qzTYPE_SS_STATUS_SET: return words(sizeof(qzPKT_SS_STATUS));
    case qzTYPE_SS_RECALC_SET: return words(sizeof(qzPKT_SS_RECALC));
    case qzTYPE_FS_BASIS_SET: return words(offsetof(qzPKT_FS_BASIS, basis));
    case qzTYPE_TAVREL_SET: return words(sizeof(qzPKT_TAVREL));
    case qzTYPE_SET_DOUT: return words(sizeof(qzPKT_SET_DOUT));
    case qzTYPE_FILECFG_SET: return qzFILECFG_SHORT_DLEN;
    case qzTYPE_LOG_SET: return 1;  // the mode; the text is read only as far as the packet reaches
    case qzTYPE_UPDATE_SET: return words(offsetof(qzPKT_UPDATE, block));
    default: return 0;  // header only, or echoed as it came
  }
}

// A socket failure or a malformed datagram: the processor starts over from a hard reset.
void RequestHardReset() {
  qzPKT_SYSINFO& sys = nspmem->sysinfo;
  sys.header.type = qzTYPE_SYSINFO_RUNLEVEL_REPORT;
  sys.header.time = nspmem->clock;
  sys.runlevel = qzRUNLEVEL_HARDRESET;
}

void Malformed(size_t length) {
  ++g_nMalformedDatagrams;
  lprintf(false, "Malformed datagram of %zu bytes: hard reset\n", length);
  RequestHardReset();
}

// The old-header run-level request: time 0, chid 0x8000, type 0x92, dlen 6, the run level
// at byte 24. `level` when it asks for that level.
bool IsOldRunLevelRequest(const uint8_t* packet, size_t length, uint32_t level) {
  return length == 32 && ReadU32(packet) == 0 && ReadU16(packet + 4) == qzCHID_CONFIG &&
         packet[6] == kOldRunLevelType && packet[7] == 6 && ReadU32(packet + 24) == level;
}

// Run level 78 (or 80 from it): the file upload may begin.
void EnterUpdateMode(uint32_t level, bool oldForm) {
  qzPKT_SYSINFO& sys = nspmem->sysinfo;
  sys.runlevel = level;
  VfdWrite("Programming", " ");
  printf("Remounting Flash Disk for writing : ");
  printf("done\n");
  if (!oldForm) return;
  uint8_t report[32];
  const uint32_t time = uint32_t(nspmem->clock);
  memcpy(report, &time, 4);
  const uint16_t chid = qzCHID_CONFIG;
  memcpy(report + 4, &chid, 2);
  report[6] = uint8_t(qzTYPE_SYSINFO_RUNLEVEL_REPORT);
  report[7] = 6;
  memcpy(report + 8, &sys.sysfreq, 24);
  SendOldFormNow(report, sizeof report);
}

// The spike length (made even) and pretrigger of 0x90/0x91: a length outside 2..118 or a
// pretrigger that does not lie inside it keeps both as they are.
void SetSpikeLength(uint32_t requested, uint32_t pretrigger) {
  qzPKT_SYSINFO& sys = nspmem->sysinfo;
  const uint64_t length = uint64_t(requested) + (requested & 1);
  if (length < NSP_MIN_SPIKE_LENGTH || length > NSP_MAX_SPIKE_LENGTH || pretrigger >= length) {
    ++g_nRefusedRequests;
    lprintf(false, "Spike length %u with pretrigger %u refused\n", requested, pretrigger);
    return;
  }
  const bool changed = length != sys.spikelen;
  sys.spikelen = uint32_t(length);
  sys.spikepre = pretrigger;
  nspmem->ring.trail = (NspLoadWriteIndex() - (2 * sys.spikelen + 16)) & NSP_RING_MASK;  // a link thread writes it
  SendPluginSystemLatency(sys.spikelen);
  if (changed) reSchedulePcaForBasisDimensionChange();
}

void RequestRunLevel(uint32_t level, uint32_t flags) {
  qzPKT_SYSINFO& sys = nspmem->sysinfo;
  const uint32_t current = sys.runlevel;
  switch (level) {
    case qzRUNLEVEL_RUNNING: sys.runflags = flags; break;
    case qzRUNLEVEL_HARDRESET: sys.runlevel = qzRUNLEVEL_HARDRESET; break;
    case qzRUNLEVEL_SOFTRESET:
      if (current == NSP_RUNLEVEL_STANDBY || current == qzRUNLEVEL_RUNNING || current == kRunLevelPlainState)
        sys.runlevel = qzRUNLEVEL_SOFTRESET;
      sys.runflags = flags;
      break;
    case NSP_RUNLEVEL_EXIT: sys.runlevel = NSP_RUNLEVEL_EXIT; break;
    case kRunLevelUpdate:
      if (current == qzRUNLEVEL_STARTUP || current == NSP_RUNLEVEL_STANDBY) EnterUpdateMode(kRunLevelUpdate, false);
      break;
    default: break;
  }
}

void SystemSet(const qzPKT_HEADER* request) {
  const auto* set = reinterpret_cast<const qzPKT_SYSINFO*>(request);
  qzPKT_SYSINFO& sys = nspmem->sysinfo;
  const uint16_t type = request->type;
  if (type == qzTYPE_SYSINFO_SET || type == qzTYPE_SYSINFO_SPKLEN_SET) {
    sys.header.type = qzTYPE_SYSINFO_SPKLEN_REPORT;
    SetSpikeLength(set->spikelen, set->spikepre);
  }
  if (type == qzTYPE_SYSINFO_SET || type == qzTYPE_SYSINFO_RUNLEVEL_SET) {
    sys.header.type = qzTYPE_SYSINFO_RUNLEVEL_REPORT;
    if (g_nProcNumber == -1) {
      g_nProcNumber = request->instrument;
      nspmem->procinfo.proc = uint32_t(g_nProcNumber) + 1;  // processor numbers count from 1
    }
    RequestRunLevel(set->runlevel, set->runflags);
  }
  if (type == qzTYPE_SYSINFO_SET) sys.header.type = qzTYPE_SYSINFO_REPORT;
  NspSendSystemReportNow();
}

template <typename Record>
void QueueAs(const Record& record, uint16_t type) {
  Record copy = record;
  copy.header.type = type;
  QueueTesPkt(&copy.header);
}

// The dump goes out record by record, each record read as it is when it goes, so a report
// answered meanwhile is never followed by an older copy of its record. A part is a kind of
// record; the count of a part is read as it goes, as a new file may change it.
struct DumpPart {
  int (*count)();
  void (*send)(int record);
};

template <typename Record, size_t N>
void QueuePresent(Record (&records)[N], int n) {
  if (records[n].header.chid) QueueTesPkt(&records[n].header);
}

int One() { return 1; }
int Lanes() { return NSP_LANES; }
int NtrodesReported() {
  const int analog = NspAnalogChanCount();
  return analog > 1 ? std::min(NSP_NTRODES, analog / 2) : 0;
}

const DumpPart kDumpParts[] = {
    {One,
     [](int) {
       NspQueueHeaderOnly(qzCHID_CONFIG, qzTYPE_CONFIG_ALL_REPORT);
       QueueAs(nspmem->procinfo, qzTYPE_PROCINFO_REPORT);
       mr_ReplyConfigAll();
     }},
    {Lanes, SortSendNoiseBoundary},
    {One,
     [](int) {
       SortSendStatisticsAndStatus();
       TavrelSendMainConfigPkt();
     }},
    {[] { return int(std::size(nspmem->group)); }, [](int n) { QueuePresent(nspmem->group, n); }},
    {[] { return int(std::size(nspmem->filter)); }, [](int n) { QueuePresent(nspmem->filter, n); }},
    {[] { return int(std::size(nspmem->bank)); }, [](int n) { QueuePresent(nspmem->bank, n); }},
    {[] { return int(std::size(nspmem->chan)); },
     [](int n) {
       const qzPKT_CHANINFO& chan = nspmem->chan[n];
       if (chan.header.chid && chan.chancaps != 0) QueueAs(chan, qzTYPE_CHANINFO_REPORT);
     }},
    {One,
     [](int) {
       qzPKT_ADAPTFILTINFO adapt;
       FillPktAdaptFilt(&adapt);
       QueueTesPkt(&adapt.header);
       QueueTesPkt(&nspmem->refElec.header);
     }},
    {Lanes, [](int lane) { SortSendModel(lane); }},
    {One, [](int) { sendLNCParameters(); }},
    {[] { return NSP_AOUT_LANES * NSP_AOUT_TRIGGERS; },
     [](int n) { SendAnalogOutWaveform(n / NSP_AOUT_TRIGGERS, n % NSP_AOUT_TRIGGERS); }},
    {One,
     [](int) {
       QueueTesPkt(&fileCfgPkt.header);
       if (g_videoSource.header.chid) QueueTesPkt(&g_videoSource.header);
     }},
    {[] { return int(std::size(g_videoTracking)); }, [](int n) { QueuePresent(g_videoTracking, n); }},
    {Lanes, [](int lane) { SendBasisVectors(lane); }},
    {NtrodesReported, [](int n) { QueueAs(nspmem->ntrode[n], qzTYPE_NTRODEINFO_REPORT); }},
    {One,
     [](int) {
       SendPluginInfo();
       QueueAs(nspmem->sysinfo, qzTYPE_SYSINFO_REPORT);
     }},
};

// The pace: what arrives while a client's reader waits for a processor must fit in its
// receive buffer. The system's default one (208 KB) holds 92 full datagrams, over a quarter of
// the dump (400 KB in some 335 datagrams): at 1 KB a millisecond, some 0.8 datagram, it holds
// what comes in 100 ms, and the dump takes 400 ms, well within the second a client waits for
// its end.
constexpr int64_t kDumpBytesPerMs = 1000;
constexpr int64_t kDumpBurstBytes = 4096;  // what may go out at once after a quiet moment

struct DumpCursor {
  bool active = false;
  bool again = false;  // asked for again while going out
  int part = 0;
  int record = 0;
  int64_t budget = 0;  // bytes that may go out now
  uint64_t refilledNs = 0;
};
DumpCursor m_dump;

void BeginConfigurationDump() {
  m_dump.active = true;
  m_dump.part = m_dump.record = 0;
}

void SendNextDumpRecord() {
  const DumpPart& part = kDumpParts[m_dump.part];
  if (m_dump.record < part.count()) part.send(m_dump.record++);
  if (m_dump.record < part.count()) return;
  m_dump.record = 0;
  if (++m_dump.part < int(std::size(kDumpParts))) return;
  m_dump.active = false;
  if (std::exchange(m_dump.again, false)) BeginConfigurationDump();
}

void RefillDumpBudget() {
  const uint64_t now = UtilHiResGetTicks();
  // A second of quiet refills more than a burst: longer ones need not be counted.
  const int64_t elapsedUs = int64_t(std::min<uint64_t>(now - m_dump.refilledNs, 1000000000) / 1000);
  m_dump.refilledNs = now;
  m_dump.budget = std::min(kDumpBurstBytes, m_dump.budget + elapsedUs * kDumpBytesPerMs / 1000);
}

void StartConfigurationDump() {
  if (m_dump.active) {
    m_dump.again = true;
    return;
  }
  BeginConfigurationDump();
  NspServeConfigurationDump();
}

void PreviewAll(const qzPKT_HEADER* request) {
  const uint16_t type = request->type;
  NspQueueHeaderOnly(qzCHID_CONFIG, qzReportType(type));
  if (type != qzTYPE_LNC_PREVIEW_REQUEST)
    for (uint32_t& countdown : nspmem->previewCountdown) countdown = 50;
  if (type != qzTYPE_PREVIEW_REQUEST)
    for (int lane = 0; lane < NSP_LANES; ++lane) SendLNCPreview(lane);
}

void Comment(const qzPKT_HEADER* request) {
  NspQueueEcho(request);
  const uint32_t color = reinterpret_cast<const qzPKT_COMMENT*>(request)->rgba;
  ProcessAnalogOutCommentColor(color);
  ProcessDigitalOutNM(color);
  PluginProcessComment(request);
}

// Playback control chooses what the processor reads from disk and sends to everyone, so
// it is taken only from this computer, from the broadcasting address (the PC's own when it
// is not a broadcast) and from the address --allow-control names.
bool FromController(const sockaddr_in& sender) {
  if (sender.sin_family != AF_INET) return false;
  if (ntohl(sender.sin_addr.s_addr) >> 24 == 127) return true;
  return NspSenderIs(g_szNetIp[1], sender) || NspSenderIs(g_params.controlPeer, sender);
}

void PlaybackControl(const qzPKT_HEADER* request, const sockaddr_in& sender) {
  if (!FromController(sender)) {
    char address[INET_ADDRSTRLEN] = "?";
    inet_ntop(AF_INET, &sender.sin_addr, address, sizeof address);
    ++g_nRefusedRequests;
    lprintf(false, "Playback control from %s refused: not an allowed controller\n", address);
    return;
  }
  uint8_t echo[NSP_RECV_BYTES];
  const uint32_t bytes = qzPacketBytes(*request);
  memcpy(echo, request, bytes);
  reinterpret_cast<qzPKT_HEADER*>(echo)->type = qzReportType(request->type);
  SendTesPktNow(reinterpret_cast<const qzPKT_HEADER*>(echo));
  ProcTavrelPkt(request);
}

void Log(const qzPKT_HEADER* request) {
  NspQueueEcho(request);
  const uint16_t mode = reinterpret_cast<const qzPKT_LOG*>(request)->mode;
  if (mode == 2 || mode == 3 || mode == 7 || mode == 10 || mode == 11) PluginProcessRpcLog(request);
}

void DispatchRequest(const qzPKT_HEADER* request, const sockaddr_in& sender) {
  const uint16_t type = request->type;
  if (request->dlen < MinimumWords(type)) {
    ++g_nRefusedRequests;
    lprintf(false, "Request 0x%02X of %u words is shorter than its record: refused\n", type, request->dlen);
    return;
  }
  if (type >= 0xC0 && type <= 0xCF) return NspChannelSet(request);
  if (type >= 0x93 && type <= 0x9F) return NspSendSystemReportNow();
  switch (type) {
    case qzTYPE_CONFIG_ALL_REQUEST:
      return StartConfigurationDump();
    case qzTYPE_SYSINFO_SET:
    case qzTYPE_SYSINFO_SPKLEN_SET:
    case qzTYPE_SYSINFO_RUNLEVEL_SET: return SystemSet(request);
    case qzTYPE_LNC_PREVIEW_REQUEST:
    case qzTYPE_PREVIEW_REQUEST:
    case qzTYPE_PREVIEW_ALL_REQUEST: return PreviewAll(request);
    case qzTYPE_FILTINFO_SET: return NspFilterSet(request);
    case qzTYPE_ADAPTFILTINFO_SET: return DoPktAdaptFilt(request);
    case qzTYPE_REFELECFILTINFO_SET: return ProcessPktRefElecFilt(request);
    case qzTYPE_NTRODEINFO_SET: return NspNTrodeSet(request);
    case qzTYPE_LNC_SET: return ProcessPktLNC(request);
    case qzTYPE_COMMENT_SET: return Comment(request);
    case qzTYPE_KINETRA_SET: return NspVideoTracking(request);
    case qzTYPE_AOUT_WAVEFORM_SET: return ProcessPktAoutWaveform(request);
    case qzTYPE_SS_MODEL_ALL_REQUEST:
      NspQueueHeaderOnly(qzCHID_CONFIG, qzTYPE_SS_MODEL_ALL_REPORT);
      return SortSendModel();
    case qzTYPE_SS_MODEL_SET: return ProcessPktSSModifyUnit(request);
    case qzTYPE_SS_DETECT_SET: return ProcessPktSSDetect(request);
    case qzTYPE_SS_ARTIF_REJECT_SET: return ProcessPktSSArtifReject(request);
    case qzTYPE_SS_NOISE_BOUNDARY_SET: return ProcessPktSSNoiseBoundary(request);
    case qzTYPE_SS_STATISTICS_SET: return ProcessPktSSStatistics(request);
    case qzTYPE_SS_RESET_SET: return ProcessPktSSReset(request);
    case qzTYPE_SS_STATUS_SET: return ProcessPktSSStatus(request);
    case qzTYPE_SS_RESET_MODEL_SET: return ProcessPktSSResetModel(request);
    case qzTYPE_SS_RECALC_SET: return ProcessPktSSRecalc(request);
    case qzTYPE_FS_BASIS_SET: return ProcessPktFSBasis(request);
    case qzTYPE_TAVREL_SET: return PlaybackControl(request, sender);
    case qzTYPE_SET_DOUT: return ProcessPktSetDout(request);
    case qzTYPE_FILECFG_SET:
      ProcessPktFileCfg(request);
      return NspQueueEcho(request);
    case qzTYPE_LOG_SET: return Log(request);
    case qzTYPE_UPDATE_SET: {
      const uint32_t level = nspmem->sysinfo.runlevel;
      if (level == kRunLevelUpdate || level == NSP_RUNLEVEL_STANDBY) ProcessPktUpdate(request, sender);
      return;
    }
    case qzTYPE_RESET_SET:
    case qzTYPE_VIDEO_SYNCH_SET:
    case qzTYPE_TRIGGER_SET:
    case qzTYPE_TRACKING_SET:
    case 0xE0:
    case qzTYPE_CHAN_SELECTION:
    case qzTYPE_PATIENT_INFO_SET:
    case qzTYPE_IMPEDANCE_SET:
    case 0xE6:
    case qzTYPE_APP_QUERY:
    case qzTYPE_MAPFILE:
    case 0xE9:
    case 0xEA:
    case 0xEB:
    case 0xEC:
    case 0xED:
    case 0xEE:
    case 0xEF: return NspQueueEcho(request);
    default: return;  // not a request of this processor
  }
}

// Requests with the new header at a level where they are served: the request table for
// chid 0x8000, previews for the other configuration channel ids.
void RouteNewForm(const qzPKT_HEADER* header, const sockaddr_in& sender) {
  if (header->chid == qzCHID_CONFIG) DispatchRequest(header, sender);
  else if (header->chid & qzCHID_CONFIG) NspPreviewRequest(header);
}

}  // namespace

bool NspSenderIs(const char* address, const sockaddr_in& sender) {
  in_addr peer{};
  if (!address || inet_pton(AF_INET, address, &peer) != 1) return false;
  return sender.sin_family == AF_INET && sender.sin_addr.s_addr == peer.s_addr;
}

void NspQueueEcho(const qzPKT_HEADER* request) {
  uint8_t echo[NSP_RECV_BYTES];
  const uint32_t bytes = qzPacketBytes(*request);
  if (bytes > sizeof echo) return;
  memcpy(echo, request, bytes);
  reinterpret_cast<qzPKT_HEADER*>(echo)->type = qzReportType(request->type);
  QueueTesPkt(reinterpret_cast<const qzPKT_HEADER*>(echo));
}

void NspQueueHeaderOnly(uint16_t chid, uint16_t type) {
  qzPKT_HEADER header{};
  header.chid = chid;
  header.type = type;
  QueueTesPkt(&header);
}

void NspSendSystemReportNow() {
  nspmem->sysinfo.header.time = nspmem->clock;
  SendTesPktNow(&nspmem->sysinfo.header);
}

void NspShowState(const char* state, const char* secondLine) {
  char line[32];
  snprintf(line, sizeof line, "%s %d %s", "TAVREL", g_nProcNumber + 1, state);
  VfdWrite(line, secondLine);
}

void NspPrepareServer() {
  fileCfgPkt = qzPKT_FILECFG{};
  fileCfgPkt.header.chid = qzCHID_CONFIG;
  fileCfgPkt.header.type = qzTYPE_FILECFG_REPORT;
  fileCfgPkt.header.dlen = qzFILECFG_SHORT_DLEN;
  fileCfgPkt.options = qzFILECFG_STOPPED;
  g_videoSource = qzPKT_KINETRA{};
  for (qzPKT_KINETRA& tracked : g_videoTracking) tracked = qzPKT_KINETRA{};
  m_dump = DumpCursor{};
}

void NspServeConfigurationDump() {
  if (!m_dump.active) return;
  RefillDumpBudget();
  while (m_dump.active && m_dump.budget > 0) {
    const uint64_t before = g_nQueuedBytes;
    SendNextDumpRecord();
    m_dump.budget -= int64_t(g_nQueuedBytes - before);
  }
  // A datagram begun waits for the next step to fill it (the loop comes back within a
  // millisecond): a receive buffer holds fewer datagrams than its size in full ones.
  if (!m_dump.active) FlushTesPktQueue();
}

bool NspConfigurationDumpPending() { return m_dump.active; }

int proc_recvpkt() {
  size_t length = 0;
  sockaddr_in sender{};
  const int got = NetReceiveDatagram(m_recvBuffer, NSP_RECV_BYTES, &length, &sender);
  if (got == 0) return -1;
  if (got < 0) {
    lprintf(false, "Receive failed (err %d): hard reset\n", errno);
    RequestHardReset();
    return -1;
  }
  NspHandleDatagram(m_recvBuffer, length, sender);
  return 0;
}

void NspHandleDatagram(const uint8_t* data, size_t length, const sockaddr_in& sender) {
  if (length > NSP_RECV_BYTES) return Malformed(length);
  // A handler never reads a byte of an earlier datagram: everything past this one is zero.
  if (data != m_recvBuffer) memcpy(m_recvBuffer, data, length);
  memset(m_recvBuffer + length, 0, sizeof m_recvBuffer - length);
  const uint8_t* packet = m_recvBuffer;
  const auto* header = reinterpret_cast<const qzPKT_HEADER*>(packet);
  const bool newForm = length >= qzPKT_HEADER_SIZE && length == qzPacketBytes(*header);
  const bool oldForm = length >= 8 && length == 8 + 4u * packet[7];
  if (!newForm && !oldForm) return Malformed(length);

  const uint32_t level = nspmem->sysinfo.runlevel;
  if (level == qzRUNLEVEL_STARTUP || level == NSP_RUNLEVEL_STANDBY) {
    if (IsOldRunLevelRequest(packet, length, kRunLevelUpdate)) EnterUpdateMode(kRunLevelUpdate, true);
    else if (newForm) RouteNewForm(header, sender);
    FlushTesPktQueue();  // replies leave at once while the processor is not running
  } else if (level == kRunLevelUpdate) {
    if (IsOldRunLevelRequest(packet, length, NSP_RUNLEVEL_EXIT)) EnterUpdateMode(NSP_RUNLEVEL_EXIT, true);
    else if (newForm && header->chid == qzCHID_CONFIG) DispatchRequest(header, sender);
    else if (oldForm && ReadU16(packet + 4) == qzCHID_CONFIG) ProcessPktUpdateOld(packet, length, sender);
  } else if (newForm) {
    RouteNewForm(header, sender);
  }
}
