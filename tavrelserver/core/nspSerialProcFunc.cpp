// The serial input: received characters as events, and a character handshake that brings
// the sample clocks of two processors into step.

#include "tavrelserver/core/nspSerialProcFunc.h"

#include "tavrelserver/core/nspDefaults.h"
#include "tavrelserver/core/nspImage.h"
#include "tavrelserver/core/nspParams.h"
#include "tavrelserver/core/nspTransport.h"
#include "tavrelserver/core/vfd.h"

namespace {

// Runs once per sample record: a received character can become an event packet, then the handshake
// takes one step. The table of states drives the handshake, and a match can send a reply, load the
// sample clock and choose the next state. The side whose 'a' is answered goes through states 1 to
// 3, the side that answers it through 10 to 12.
constexpr uint32_t kSerialEvents = 0x20;
// Longer than kPeriod, so a linked pair exchanging 't' and 'y' once per period rearms the count
// before it runs out.
constexpr uint32_t kTimeout = 90000;    // samples without a matching character
constexpr uint64_t kPeriod = 60000;     // samples between two calls
// Only a marker in the table: Apply computes the real clock from the current spike length, for
// example 2 x 48 + 19 = 115.
constexpr uint32_t kClockAfterSpike = 603;  // load 2 x spike length + 19
constexpr uint32_t kNoClock = UINT32_MAX;
constexpr uint16_t kOut = 256;          // serial-output word of a character

struct SyncEntry {
  uint32_t state;
  char received;
  char reply;  // '-': none
  uint32_t next;
  uint32_t clock;  // kNoClock: none
  const char* text;
};

constexpr SyncEntry isSync[] = {
    {0, 'a', 'i', 10, kNoClock, nullptr},
    {0, 'i', 'w', 1, kNoClock, nullptr},
    {1, 'r', 'g', 2, kNoClock, nullptr},
    {2, 's', '-', 3, kClockAfterSpike, "Synchronized"},
    {3, 'y', '-', 3, kNoClock, nullptr},
    {10, 'w', 'r', 11, kNoClock, nullptr},
    {11, 'g', 's', 12, 0, "Synchronized"},
    {12, 't', 'y', 12, kNoClock, nullptr},
};

uint32_t g_dwSerialInputOptions = 0;
uint32_t g_nSyncState = 0;
uint32_t g_nSyncTimeout = kTimeout;
uint32_t g_nSyncFirstOffset = 0;

// The character the handshake sends in this sample, or 0.
uint16_t PeriodicCharacter() {
  const uint64_t clock = nspmem->clock;
  // With an offset of 15000 the first 'a' goes out at clock 105000, as 45000 is not yet past
  // kPeriod.
  if (g_nSyncState == 0) return clock > kPeriod && (g_nSyncFirstOffset + clock) % kPeriod == 0 ? kOut + 'a' : 0;
  if (nspmem->dinpSync != 0) {
    g_nSyncState = 0;
    g_nSyncTimeout = kTimeout;
    return 0;
  }
  if (g_nSyncState == 3 && clock % kPeriod == 0) return kOut + 't';
  if (g_nSyncTimeout > 0 && --g_nSyncTimeout == 0) {
    g_nSyncState = 0;
    VfdWrite("", " ");
  }
  return 0;
}

void Apply(const SyncEntry& e, NspSampleRecord* record, uint32_t* next) {
  g_nSyncTimeout = kTimeout;
  if (e.reply != '-') record->serialOut = uint16_t(kOut + uint8_t(e.reply));
  if (e.clock != kNoClock)
    nspmem->clock = e.clock == kClockAfterSpike ? 2ull * nspmem->sysinfo.spikelen + 19 : e.clock;
  if (e.text) VfdWrite("", e.text);
  // Only the first match sets the offset, after any clock load: processor 1 at clock 70000 gets
  // 15000 + 10000 = 25000.
  if (g_nSyncFirstOffset == 0) {
    // Before the processor number is known the offset counts as processor 0's.
    const uint32_t processor = g_nProcNumber < 0 ? 0 : uint32_t(g_nProcNumber);
    g_nSyncFirstOffset = processor * 15000 + uint32_t(nspmem->clock % kPeriod);
  }
  *next = e.next;
}

}  // namespace

uint32_t SetSerialInputOptions(uint32_t options) {
  g_dwSerialInputOptions = options & kSerialEvents;
  return g_dwSerialInputOptions;
}

void ProcessSerialInputData(NspSampleRecord* record, uint64_t) {
  SendSerialInputEvent(record);
  Synchronize(record);
}

void SendSerialInputEvent(const NspSampleRecord* record) {
  if (!(record->serial & 1) || !g_dwSerialInputOptions) return;
  qzPKT_SERIAL_EVENT event{};
  event.header.chid = uint16_t(g_nFirstChanIndexSerial + 1);
  event.header.dlen = 1;
  event.value = record->serial >> 8;
  QueueTesPkt(&event.header);
}

void Synchronize(NspSampleRecord* record) {
  // This comes first because it may drop the state to idle before the character is matched, and a
  // reply then overwrites the periodic character.
  record->serialOut = PeriodicCharacter();
  if (!(record->serialSync & 1)) return;
  const char c = char(record->serialSync >> 8);
  // A character with no entry for the current state leaves next at 0, which ends the handshake.
  uint32_t next = 0;
  for (const SyncEntry& e : isSync)
    if (e.state == g_nSyncState && (e.received == c || e.received == '*')) Apply(e, record, &next);
  g_nSyncState = next;
}

void ClearSerialSynchState() {
  g_nSyncState = 0;
  g_nSyncTimeout = kTimeout;
}

uint32_t SerialSyncState() { return g_nSyncState; }
