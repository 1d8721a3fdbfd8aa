// The headstage link: connection over the USB FIFO chip, else over the SPI adapter; the
// acquisition thread's USB FIFO parsers; the main thread's share (video synchronisation,
// discrepancy log packets, posted texts); reset, close and shutdown.

#include "tavrelserver/host/links/halvixDirect.h"

#include "tavrelserver/core/nspDefaults.h"
#include "tavrelserver/core/nspImage.h"
#include "tavrelserver/core/nspTransport.h"
#include "tavrelserver/host/links.h"
#include "tavrelserver/host/nspHost.h"

#include <cstdio>
#include <cstring>

using namespace ftd;

// Joins two transports into one headstage link. ConnectHalvixDirect clears the shared state and
// tries the USB FIFO, then the adapter; the handle that is set decides which loop
// HalvixDirectProcessingLoop runs on the acquisition thread. That thread leaves counts, texts and
// the video time in shared state, which HalvixAsynchOps turns into output and packets on the main
// thread. Quit and reset requests travel the other way. ShutdownHalvix closes the handles, so the
// acquisition thread must have returned before it is called.
int32_t g_nHalvixDirectChans = 96;

std::atomic<bool> m_bQuitAcquisition{false};
LinkPark m_bHardReset{};
LinkRing m_halvixRing;
LinkTexts m_halvixTexts;
std::atomic<uint32_t> g_nVideoSynchTime{0};
std::atomic<uint32_t> m_nDiscrepancies{0};
std::atomic<uint64_t> m_nClockCopy{0};

namespace {

constexpr const char* kSearchName = "Halvix Direct ";
// LinkFtdiStatusText has no text for status 2, so the wording comes from the table in
// PrintHalvixErrorString.
constexpr int kNotFound = 2;
constexpr int kDefaultChannels = 96;
constexpr uint32_t kReadBlockBytes = 65536;

FT_HANDLE m_hFtdiDevice = nullptr;
bool m_bFtdi256 = false;
FtdiParser nBufferState;
qzPKT_KINETRA g_pktKtAsynch;
uint32_t g_nLastVideoSynchTime = 0;
uint32_t m_nDiscrepanciesSent = 0;
const char* m_libraryFolder = nullptr;

// Fills in the fixed part once per connection; HalvixAsynchOps then changes only the value before
// each send.
void PrepareSynchPacket() {
  g_pktKtAsynch = qzPKT_KINETRA{};
  g_pktKtAsynch.header.chid = qzCHID_CONFIG;
  g_pktKtAsynch.header.type = qzTYPE_KINETRA_REPORT;
  g_pktKtAsynch.header.dlen = 7;
  g_pktKtAsynch.mode = qzKINETRA_SYNCH_MARKER;
}

// The headstage's channel count from its description: the 256-channel format and a new
// default configuration when it announces one; a count outside 1..256 keeps 96.
void TakeAnnouncedChannels(const char* description) {
  const int announced = LinkAnnouncedChannels(description, kSearchName);
  if (announced < 0) {
    printf("Halvix Direct: the channel count of \"%s\" is not 1 to 256: %d channels are used\n", description,
           kDefaultChannels);
    return;
  }
  // Any announced count, even 32, selects the 256-channel frame format. Once that is set, later
  // connections keep the count and configuration until HalvixForgetHeadstage is called.
  if (announced == 0 || m_bFtdi256) return;
  g_nHalvixDirectChans = announced;
  m_bFtdi256 = true;
  g_bSetFEChans = 1;
  init_nspconfig();
}

uint32_t FtdiLoop(FtdiFrameKind kind) {
  // The parser writes straight into the record ring through the sink, so frames need no further
  // copy here.
  FtdiParserInit(&nBufferState, kind, LinkRingSink(&m_halvixRing));
  LinkPoll poll{m_hFtdiDevice, kReadBlockBytes, &nBufferState, &m_bQuitAcquisition, &m_bHardReset, &m_halvixTexts, nullptr};
  return LinkPollFtdi(poll);
}

// Sends one packet for each discrepancy: with 7 counted and 4 sent, three go out. The count is
// loaded once, so those added meanwhile wait for the next call.
void QueueDiscrepancyLogs() {
  const uint32_t counted = m_nDiscrepancies.load();
  for (; m_nDiscrepanciesSent != counted; ++m_nDiscrepanciesSent) {
    qzPKT_LOG log;
    NspFillLogPacket(&log, qzLOG_MODE_CRITICAL, "Halvix Direct has experienced a packet discrepancy");
    qzSetFieldText(log.name, "Halvix Direct");
    QueueTesPkt(&log.header);
  }
}

void PrintCode(const char* text) {
  perror(text);
}

}  // namespace

void HalvixSetLibraryFolder(const char* folder) { m_libraryFolder = folder; }
const char* HalvixLibraryFolder() { return m_libraryFolder; }
bool HalvixFtdi256() { return m_bFtdi256; }

void HalvixForgetHeadstage() {
  m_bFtdi256 = false;
  g_nHalvixDirectChans = kDefaultChannels;
}

// Returns 0 for an open, configured device, kNotFound when no description matches, or the driver's
// status. The channel count is taken before the open, so it stays even when the open fails.
int ConnectToFtdi() {
  m_hFtdiDevice = nullptr;
  FT_DEVICE_LIST_INFO_NODE list[FT_MAX_DEVICES];
  const int chosen = LinkFindFtdi(list, LinkReadFtdiList(list), kSearchName, false);
  if (chosen < 0) {
    printf("FTDI Halvix Direct device not found\n");
    return kNotFound;
  }
  TakeAnnouncedChannels(list[chosen].Description);
  return int(LinkOpenFtdi(list[chosen], "Error opening Halvix Direct (FTDI)\n", "Sucessfully opened Halvix Direct (FTDI)\n",
                          &m_hFtdiDevice));
}

int ConnectHalvixDirect() {
  PrepareSynchPacket();
  LinkRingInit(&m_halvixRing);
  m_bQuitAcquisition.store(false);
  m_bHardReset.state.store(0);
  g_nVideoSynchTime.store(0);
  g_nLastVideoSynchTime = 0;
  // Both counts are cleared together: a sent count ahead of this one would make
  // QueueDiscrepancyLogs run through almost the whole 32-bit range.
  m_nDiscrepancies.store(0);
  m_nDiscrepanciesSent = 0;
  // Any USB failure leads to the adapter, so the caller gets the adapter's result and not the USB
  // status.
  if (ConnectToFtdi() == 0) return 0;
  return ConnectToCheetah();
}

uint32_t HalvixDirectProcessingLoop(void*) {
  if (m_hFtdiDevice) return FtdiLoop(m_bFtdi256 ? FTDI_FRAME_256 : FTDI_FRAME_128);
  if (m_hCheetah) return CheetahProcessingLoop();
  return 0;
}

void HalvixReset() { LinkRequestReset(&m_bHardReset); }

// Only raises the flag and does not wait; the acquisition loop returns at its next check.
void CloseHalvixAcquisition() {
  m_bQuitAcquisition.store(true);
  printf("Close acquisition\n");
}

void ShutdownHalvix() {
  LinkCloseFtdi(&m_hFtdiDevice);
  ShutdownCheetah();
  // Printed after the devices are closed, so the acquisition thread's last messages still come
  // out.
  LinkPrintPosted(&m_halvixTexts);
  m_bQuitAcquisition.store(false);
}

void HalvixAsynchOps() {
  // Published so that the acquisition thread can stamp a video sync without touching
  // nspmem->clock; TakeFrame keeps the low 32 bits.
  m_nClockCopy.store(nspmem->clock, std::memory_order_relaxed);
  LinkReleaseParked(&m_bHardReset);
  LinkPrintPosted(&m_halvixTexts);
  LinkRingReport(&m_halvixRing, "Halvix");
  QueueDiscrepancyLogs();
  const uint32_t synch = g_nVideoSynchTime.load(std::memory_order_relaxed);
  // A changed time is the only signal. Two syncs between calls give one packet with the later
  // time, and the 0 set at connection sends nothing.
  if (synch == g_nLastVideoSynchTime) return;
  g_nLastVideoSynchTime = synch;
  g_pktKtAsynch.value = synch;
  QueueTesPkt(&g_pktKtAsynch.header);
}

void PrintHalvixErrorString(int code) {
  static const struct {
    int code;
    const char* text;
  } kTexts[] = {
      {-1, "Halvix: Could not load the Cheetah.dll.\n"},
      {-2, "Halvix: Could not load the Cheetah USB Driver.\n"},
      {-205, "Halvix: Could not detect presence of Halvix Direct.\n"},
      {-204, "Halvix: Invalid CRC received in data packet.\n"},
      {-203, "Halvix: Invalid header received in data packet.\n"},
      {-202, "Halvix: Duplicate data packet received.\n"},
      {-201, "Halvix: Could not create buffers for storing received data.\n"},
      {kNotFound, "Halvix: Could not detect presence of Halvix Direct.\n"},
  };
  // The table is searched first, so -1 and -2 get their own texts although they also lie in the
  // adapter's range of -199 to -1 below.
  for (const auto& entry : kTexts) {
    if (entry.code != code) continue;
    PrintCode(entry.text);
    return;
  }
  char text[160];
  if (const char* status = LinkFtdiStatusText(code)) {
    snprintf(text, sizeof text, "Halvix: %s", status);
  } else if (code >= -199 && code < 0) {
    // The function pointer is null while no adapter library is loaded; the code then prints an
    // empty description.
    const char* described = m_cheetah.ch_status_string ? m_cheetah.ch_status_string(code) : nullptr;
    printf("Halvix: Cheetah Error: %s\n", described ? described : "");
    return;
  } else {
    snprintf(text, sizeof text, "%s%sCode:%d\n", "Halvix: ", "Unknown HALVIX Error Occurred.\n", code);
  }
  PrintCode(text);
}
