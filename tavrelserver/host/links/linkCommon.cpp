// The live links' shared pieces: ring room, posted texts, the reset hand-shake and the USB
// FIFO device search, set-up and polling.

#include "tavrelserver/host/links/linkCommon.h"

#include "tavrelserver/core/nspImage.h"
#include "tavrelserver/host/os/osUtilities.h"

#include <cstdio>
#include <cstring>

using namespace ftd;

namespace {

// Holds what a live link's acquisition and main threads share. A link first lists the USB devices,
// finds its own by name, then opens and configures it. LinkPollFtdi then runs on the acquisition
// thread, reading blocks and feeding a parser that stores records through LinkRingBegin and
// LinkRingComplete. The main thread reports drops, prints posted texts and releases a parked
// thread. Texts cross under a mutex, while the reset and the drop count use atomics.
constexpr uint64_t kReportSpacingNs = 10ull * 1000 * 1000 * 1000;
constexpr uint32_t kResetWaitMs = 1000;
constexpr uint32_t kMaxBlockBytes = 65536;
constexpr int kMaxChannels = NSP_FE_LANES;

}  // namespace

// ---- The record ring -------------------------------------------------------------------------

void LinkRingInit(LinkRing* ring) {
  // Resets plain fields as well as the atomic, so it must run before the acquisition thread
  // starts.
  ring->dropped.store(0);
  ring->droppedReported = 0;
  ring->lastReportTicks = 0;
  ring->intoScratch = false;
}

NspSampleRecord* LinkRingBegin(void* context) {
  LinkRing* ring = static_cast<LinkRing*>(context);
  const uint32_t inUse = NspRingDistance(NspLoadOutputIndex(), nspmem->ring.write);
  // Stops short of full by the reserve. If the ring had 1,000 records and the reserve were 10, new
  // frames would go to the scratch record from 989 in use.
  ring->intoScratch = inUse >= NSP_RING_RECORDS - 1 - LINK_RING_RESERVE;
  // The caller gets a writable record even when the ring is full, so the parser can finish the
  // frame and keep its place in the stream.
  return ring->intoScratch ? &ring->scratch : &nspmem->records[nspmem->ring.write];
}

void LinkRingComplete(void* context) {
  LinkRing* ring = static_cast<LinkRing*>(context);
  // A scratch frame is counted and the write index stays put, so the reader does not see it.
  // Otherwise advancing the index publishes the record, which must be completely written by then.
  if (ring->intoScratch) ring->dropped.fetch_add(1, std::memory_order_relaxed);
  else NspStoreWriteIndex(nspmem->ring.write + 1);
}

FtdiRecordSink LinkRingSink(LinkRing* ring) { return FtdiRecordSink{LinkRingBegin, LinkRingComplete, ring}; }

void LinkRingReport(LinkRing* ring, const char* linkName) {
  const uint32_t dropped = ring->dropped.load(std::memory_order_relaxed);
  if (dropped == ring->droppedReported) return;
  // Adds only the drops since the last call, so each one enters the global count once.
  g_nRingOverruns += dropped - ring->droppedReported;
  const uint64_t now = UtilHiResGetTicks();
  if (nspmem->sysinfo.runlevel != qzRUNLEVEL_RUNNING) {
    ring->droppedReported = dropped;  // nothing takes records before the processor runs
    return;
  }
  // Drops within ten seconds of a printed line print nothing themselves. The next line includes
  // them, because it gives the total since the start. A tick value of 0 means nothing has been
  // printed yet.
  if (ring->lastReportTicks != 0 && now - ring->lastReportTicks < kReportSpacingNs) {
    ring->droppedReported = dropped;
    return;
  }
  printf("%s: %u frames dropped since the start: the record ring was full\n", linkName, dropped);
  fflush(stdout);
  ring->droppedReported = dropped;
  ring->lastReportTicks = now;
}

// ---- Texts -----------------------------------------------------------------------------------

void LinkPost(LinkTexts* texts, const char* text) {
  // The text is copied under the lock, so the caller may pass a local buffer. When the list is
  // full, the new text is only counted as lost; an overlong one is cut.
  std::lock_guard<std::mutex> guard(texts->lock);
  if (texts->count >= LINK_TEXTS) {
    ++texts->lost;
    return;
  }
  snprintf(texts->text[texts->count++], LINK_TEXT_CHARS, "%s", text);
}

void LinkPrintPosted(LinkTexts* texts) {
  std::lock_guard<std::mutex> guard(texts->lock);
  for (uint32_t k = 0; k < texts->count; ++k) printf("%s", texts->text[k]);
  if (texts->lost) printf("(%u more messages of the acquisition thread were lost)\n", texts->lost);
  texts->count = 0;
  texts->lost = 0;
  fflush(stdout);
}

// ---- Reset hand-shake --------------------------------------------------------------------------

void LinkRequestReset(LinkPark* park) {
  // The state runs 0 idle, 1 requested, 2 parked, 3 released. The requester sets 1 and 3, the
  // acquisition thread 2 and the final 0.
  park->state.store(1);
  // Gives up after about a second, so a thread that is not running cannot block the caller for
  // good. The request stays at 1 and is met when a loop next checks it.
  for (uint32_t waited = 0; waited < kResetWaitMs && park->state.load() == 1; ++waited) UtilSleep(1);
}

bool LinkResetRequested(LinkPark* park) { return park->state.load() == 1; }

bool LinkParkUntilReleased(LinkPark* park, const std::atomic<bool>* quit) {
  // Ends the wait in LinkRequestReset. On a quit the state stays at 2, so it must be set back to 0
  // before the next run, as ConnectHalvixDirect does.
  park->state.store(2);
  while (park->state.load() == 2) {
    if (quit->load()) return false;
    UtilSleep(1);
  }
  park->state.store(0);
  return true;
}

void LinkReleaseParked(LinkPark* park) {
  int parked = 2;
  // Changes only 2 to 3, so calling it every tick neither cancels an unanswered request nor
  // disturbs an idle state.
  park->state.compare_exchange_strong(parked, 3);
}

// ---- USB FIFO devices ------------------------------------------------------------------------

int LinkFindFtdi(const FT_DEVICE_LIST_INFO_NODE* list, uint32_t count, const char* name, bool printEach) {
  const size_t nameLength = strlen(name);
  for (uint32_t k = 0; k < count; ++k) {
    const char* description = list[k].Description;
    if (printEach) printf("Description=%s\n", description);
    const size_t length = strlen(description);
    // The name must be followed by at least one character and the last must be 'A': for "Halvix
    // Direct ", "Halvix Direct 256A" matches and "Halvix Direct 256B" does not. The first match
    // wins.
    if (length > nameLength && strncmp(description, name, nameLength) == 0 && description[length - 1] == 'A')
      return int(k);
  }
  return -1;
}

// The description must begin with the name, as LinkFindFtdi ensures, or the pointer starts in the
// wrong place. After the name, "256A" or "256 A" gives 256, a bare "A" gives 0 for no count
// announced, and "0A" gives -1.
int LinkAnnouncedChannels(const char* description, const char* name) {
  const char* at = description + strlen(name);
  int value = 0;
  int digits = 0;
  for (; *at >= '0' && *at <= '9'; ++at, ++digits) {
    value = value * 10 + (*at - '0');
    // Tested after each digit, so a long number is refused before it can overflow.
    if (value > kMaxChannels) return -1;
  }
  if (digits == 0) return 0;
  while (*at == ' ') ++at;
  if (strcmp(at, "A") != 0) return -1;
  return value >= 1 ? value : -1;
}

namespace {

// Reset, 10 ms, synchronous FIFO, 16 ms latency, 65,536-byte transfers, RTS/CTS: the first
// failing status, or FT_OK.
FT_STATUS ConfigureFtdi(FT_HANDLE device) {
  FT_STATUS status = FT_SetBitMode(device, 0xFF, FT_BITMODE_RESET);
  if (status != FT_OK) return status;
  UtilSleep(10);
  if ((status = FT_SetBitMode(device, 0xFF, FT_BITMODE_SYNC_FIFO)) != FT_OK) return status;
  if ((status = FT_SetLatencyTimer(device, 16)) != FT_OK) return status;
  if ((status = FT_SetUSBParameters(device, 65536, 65536)) != FT_OK) return status;
  return FT_SetFlowControl(device, FT_FLOW_RTS_CTS, 0, 0);
}

}  // namespace

// The list needs room for FT_MAX_DEVICES nodes. A failed query and an empty bus both give 0.
uint32_t LinkReadFtdiList(FT_DEVICE_LIST_INFO_NODE* list) {
  uint32_t count = 0;
  if (FT_CreateDeviceInfoList(&count) != FT_OK || count == 0) return 0;
  if (count > FT_MAX_DEVICES) count = FT_MAX_DEVICES;
  return FT_GetDeviceInfoList(list, &count) == FT_OK ? count : 0;
}

FT_STATUS LinkOpenFtdi(const FT_DEVICE_LIST_INFO_NODE& node, const char* failed, const char* opened, FT_HANDLE* device) {
  *device = nullptr;
  // With FT_OPEN_BY_LOCATION the pointer argument carries the location number itself, not an
  // address.
  const FT_STATUS status = FT_OpenEx(reinterpret_cast<void*>(uintptr_t(node.LocId)), FT_OPEN_BY_LOCATION, device);
  if (status != FT_OK) {
    printf("%s", failed);
    *device = nullptr;
    return status;
  }
  printf("%s", opened);
  const FT_STATUS configured = ConfigureFtdi(*device);
  if (configured != FT_OK) LinkCloseFtdi(device);  // nothing may read a half-set device
  return configured;
}

// Clearing the handle makes a second call do nothing and tells the link that no device is open.
void LinkCloseFtdi(FT_HANDLE* device) {
  if (!*device) return;
  FT_Close(*device);
  *device = nullptr;
}

const char* LinkFtdiStatusText(int status) {
  static const char* const kTexts[] = {
      nullptr,
      "Invalid FTDI Handle.\n",
      nullptr,  // not found: each link says it its own way
      "FTDI Device not opened.\n",
      "FTDI I/O Error.\n",
      "FTDI Insufficient resources.\n",
      "FTDI Invalid Parameter.\n",
      "FTDI Invalid Baud Rate.\n",
      "FTDI Device Not Opened for Erase.\n",
      "FTDI Device not opened for Write.\n",
      "FTDI Failed to Write Device.\n",
      "FTDI EEPROM Read Failed.\n",
      "FTDI EEPROM Write Failed.\n",
      "FTDI EEPROM Erast Failed.\n",
      "FTDI EEPROM Not Present.\n",
      "FTDI EEPROM Not Programmed.\n",
      "FTDI Invalid Args.\n",
      "FTDI Not Supported.\n",
      "FTDI Other Error.\n",
  };
  // The status is used as an index, so the table needs one entry for each value up to
  // FT_OTHER_ERROR. Null means no text, as for status 2.
  return status >= 1 && status <= int(FT_OTHER_ERROR) ? kTexts[status] : nullptr;
}

namespace {

// One poll: reads and parses a block when one waits. 1 parsed, 0 nothing waiting, else the
// failing status + 1.
uint32_t PollOnce(const LinkPoll& poll, uint8_t* buffer) {
  uint32_t waiting = 0;
  uint32_t sending = 0;
  uint32_t events = 0;
  FT_STATUS status = FT_GetStatus(poll.device, &waiting, &sending, &events);
  // The + 1 keeps statuses apart from outcomes 0 and 1: FT_IO_ERROR, 4, is returned as 5.
  if (status != FT_OK) return status + 1;
  // Reads only when a whole block is there, so FT_Read need not wait for the rest.
  if (waiting < poll.blockBytes) return 0;
  uint32_t done = 0;
  status = FT_Read(poll.device, buffer, poll.blockBytes, &done);
  if (status != FT_OK) return status + 1;
  FtdiParserFeed(poll.parser, buffer, done < poll.blockBytes ? done : poll.blockBytes);
  return 1;
}

}  // namespace

uint32_t LinkPollFtdi(const LinkPoll& poll) {
  uint8_t buffer[kMaxBlockBytes];
  // Limits the block to the local buffer; poll is const, so the smaller size goes into a copy.
  const uint32_t blockBytes = poll.blockBytes < kMaxBlockBytes ? poll.blockBytes : kMaxBlockBytes;
  LinkPoll bounded = poll;
  bounded.blockBytes = blockBytes;
  // Drops bytes that arrived before the loop began, so parsing starts on fresh data.
  FT_Purge(poll.device, FT_PURGE_RX | FT_PURGE_TX);
  uint32_t failures = 0;
  for (;;) {
    if (poll.beforePoll) poll.beforePoll();
    const uint32_t outcome = PollOnce(bounded, buffer);
    if (outcome > 1) {
      // Only failures in a row count, since a parsed or an empty poll sets the count back to 0.
      // Taking 1 off restores the driver's status.
      if (++failures >= LINK_POLL_FAILURES) return LinkThreadResult(int(outcome - 1));
    } else {
      failures = 0;
    }
    if (LinkResetRequested(poll.park)) {
      LinkPost(poll.texts, "Hard Reset\n");
      FtdiParserRestart(poll.parser);  // the frame begun belongs to the ring being reset
      LinkParkUntilReleased(poll.park, poll.quit);  // a quit while parked is seen below
    }
    if (poll.quit->load()) {
      LinkPost(poll.texts, "Quitting\n");
      return 0;
    }
    // After a parsed block the loop polls again at once to catch up; an empty or failed poll
    // pauses first.
    if (outcome != 1) UtilSleep(1);  // less than a block waits: let it arrive
  }
}
