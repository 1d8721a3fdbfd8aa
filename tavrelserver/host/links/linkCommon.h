#pragma once
// What the two live links share: the record ring seen from an acquisition thread, the
// texts a thread hands to the main thread, the reset hand-shake, and the USB FIFO device
// search, set-up and polling loop.
//
// An acquisition thread never prints and never touches the outgoing datagram: it posts
// texts and counts events, and the main thread prints and sends them on its next tick.

#include "tavrelserver/host/links/ftdiDriver.h"
#include "tavrelserver/host/links/ftdiFrames.h"

#include <atomic>
#include <cstdint>
#include <mutex>

// ---- The record ring from the acquisition thread -----------------------------------------

// Records the loop may still read behind the release index, at the longest spike length.
constexpr uint32_t LINK_RING_RESERVE = 2 * NSP_MAX_SPIKE_LENGTH + 16;

// A frame starts in the record at the write index while the ring has room; otherwise it is
// parsed into a scratch record and dropped, and counted: a record between the release and
// the write index is never overwritten.
struct LinkRing {
  std::atomic<uint32_t> dropped;
  uint32_t droppedReported;  // main thread
  uint64_t lastReportTicks;  // main thread
  bool intoScratch;
  NspSampleRecord scratch;
};

void LinkRingInit(LinkRing* ring);
NspSampleRecord* LinkRingBegin(void* ring);
void LinkRingComplete(void* ring);
FtdiRecordSink LinkRingSink(LinkRing* ring);
// Main thread: adds newly dropped frames to the emulator's overrun count and, while running,
// says so at most every 10 s with the link's name.
void LinkRingReport(LinkRing* ring, const char* linkName);

// ---- Texts for the main thread -----------------------------------------------------------

constexpr int LINK_TEXTS = 32;
constexpr int LINK_TEXT_CHARS = 192;

struct LinkTexts {
  std::mutex lock;
  uint32_t count;
  uint32_t lost;
  char text[LINK_TEXTS][LINK_TEXT_CHARS];
};

// Acquisition thread: queues a text (a full queue counts it as lost).
void LinkPost(LinkTexts* texts, const char* text);
// Main thread: prints and empties the queue.
void LinkPrintPosted(LinkTexts* texts);

// ---- Reset hand-shake ----------------------------------------------------------------------

// A hard reset rewrites the ring indexes and clears every record, so the acquisition
// thread stops writing records from the request until the main thread's next tick, after
// the reset is done. 0 running, 1 requested, 2 parked, 3 released.
struct LinkPark {
  std::atomic<int> state;
};

// Main thread: asks for the reset and waits (up to about a second) until the thread parks.
void LinkRequestReset(LinkPark* park);
// Acquisition thread: a reset is asked for.
bool LinkResetRequested(LinkPark* park);
// Acquisition thread: parks until released or `quit`: false when quitting.
bool LinkParkUntilReleased(LinkPark* park, const std::atomic<bool>* quit);
// Main thread, every tick: releases a parked thread.
void LinkReleaseParked(LinkPark* park);

// ---- USB FIFO devices ----------------------------------------------------------------------

// Reads the device list into `list` (FT_MAX_DEVICES nodes): the devices listed, 0 when
// none or the list cannot be read.
uint32_t LinkReadFtdiList(ftd::FT_DEVICE_LIST_INFO_NODE* list);
// Opens the device by its location and sets it up, printing `failed` when the opening
// fails and `opened` when it succeeds: FT_OK with the handle, or the failing status with
// no handle (a device that fails its set-up is closed again).
ftd::FT_STATUS LinkOpenFtdi(const ftd::FT_DEVICE_LIST_INFO_NODE& node, const char* failed, const char* opened,
                            ftd::FT_HANDLE* device);
// Closes the device once and clears its handle.
void LinkCloseFtdi(ftd::FT_HANDLE* device);
// The first device of the list whose description begins with `name` and ends in "A"
// (printing each description inspected when `printEach`): its index, or -1.
int LinkFindFtdi(const ftd::FT_DEVICE_LIST_INFO_NODE* list, uint32_t count, const char* name, bool printEach);
// The front-end channels a description announces after `name` ("Halvix Direct 256 A"):
// 0 for none; -1 for a number outside 1..256 or text that is not one.
int LinkAnnouncedChannels(const char* description, const char* name);

// Text of a driver status 1..18 ("FTDI I/O Error.\n"), or null.
const char* LinkFtdiStatusText(int status);

// One polling loop of a USB FIFO link.
struct LinkPoll {
  ftd::FT_HANDLE device;
  uint32_t blockBytes;  // read only whole blocks of this size
  FtdiParser* parser;
  std::atomic<bool>* quit;
  LinkPark* park;
  LinkTexts* texts;
  void (*beforePoll)();  // the link's own step before each poll, or null
};

// Polls about a second of failed status or read calls at most.
constexpr uint32_t LINK_POLL_FAILURES = 1000;
// Purges both directions, then polls and parses until quit (0), or until the driver failed
// LINK_POLL_FAILURES times in a row (0x80000000 - its status).
uint32_t LinkPollFtdi(const LinkPoll& poll);
// The thread result that carries `code` to the device layer, which turns it back.
inline uint32_t LinkThreadResult(int code) { return 0x80000000u - uint32_t(code); }
