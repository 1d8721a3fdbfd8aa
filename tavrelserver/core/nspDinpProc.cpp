// The digital input: word events by the input channel's mode, the edge triggers of the
// outputs, and the strobed words the data source lists in each sample record.

#include "tavrelserver/core/nspDinpProc.h"

#include "tavrelserver/core/nspAnalogOut.h"
#include "tavrelserver/core/nspDefaults.h"
#include "tavrelserver/core/nspDigitalOut.h"
#include "tavrelserver/core/nspImage.h"
#include "tavrelserver/core/nspSerialProcFunc.h"
#include "tavrelserver/core/nspTransport.h"

namespace {

constexpr uint32_t kModeChanges = 0x1000;
constexpr uint32_t kModeWordStrobe = 0x2000;
constexpr uint32_t kModeRising = 0x20000;
constexpr uint32_t kModeFalling = 0x40000;
constexpr uint32_t kMode8Changes = 0x80000;
constexpr uint32_t kMode8Rising = 0x100000;
constexpr uint32_t kMode8Falling = 0x200000;
constexpr uint32_t nAndMask = 0x3E3000;
constexpr uint32_t kModes[] = {kModeChanges, kModeWordStrobe, kModeRising, kModeFalling,
                               kMode8Changes, kMode8Rising, kMode8Falling};
constexpr uint16_t kStrobeSlots = 12;
constexpr uint32_t kWordEvent = 1;
constexpr uint32_t kStrobedWord = 2;

uint32_t g_dwDinpProcOptions = 0;
uint16_t g_uDinpLastValue = 0xFFFF;
uint16_t g_uDinpLastIndex = 0;  // read position in the record's strobed words
uint32_t g_uDinpLastStrobeValue = 0;

void QueueEvent(uint32_t value, uint32_t changed, uint32_t kind) {
  qzPKT_DINP_EVENT event{};
  event.header.chid = uint16_t(g_nFirstChanIndexDinp + 1);
  event.header.type = 0;
  event.header.dlen = 3;
  event.value = value;
  event.changedBits = changed;
  event.kind = kind;
  QueueTesPkt(&event.header);
}

bool EightBitStrobe(uint32_t mode) { return mode == kMode8Changes || mode == kMode8Rising || mode == kMode8Falling; }

// The word event of a changed input, by mode.
void WordEvent(uint32_t mode, uint32_t word, uint32_t changed, uint32_t rising, uint32_t falling, uint32_t mask) {
  uint32_t edges;
  switch (mode) {
    case kModeChanges:
    case kMode8Changes: return QueueEvent(word & mask, changed & mask, kWordEvent);
    case kModeRising:
    case kMode8Rising: edges = rising & mask; break;
    case kModeFalling:
    case kMode8Falling: edges = falling & mask; break;
    default: return;
  }
  if (edges) QueueEvent(edges, edges, kWordEvent);
}

// The words strobed in since the last sample, up to the record's write index. A write
// index of 12 or more names no slot: nothing is read, so a bad index cannot loop for ever.
void StrobedWords(const NspSampleRecord& record, uint32_t mode) {
  const uint16_t written = record.dinpStrobeIndex & 15;
  if (written >= kStrobeSlots) return;
  if (nspmem->dinpSync != 0 || !(mode == kModeWordStrobe || EightBitStrobe(mode))) {
    g_uDinpLastIndex = written;
    return;
  }
  const uint32_t mask = mode == kModeWordStrobe ? 0xFFFF : 0xFF;
  while (g_uDinpLastIndex != written) {
    const uint32_t w = record.dinpStrobed[g_uDinpLastIndex];
    g_uDinpLastIndex = uint16_t((g_uDinpLastIndex + 1) % kStrobeSlots);
    QueueEvent(w & mask, (g_uDinpLastStrobeValue ^ w) & mask, kStrobedWord);
    g_uDinpLastStrobeValue = w;
  }
}

}  // namespace

uint32_t SetDinpProcOptions(uint32_t options) {
  uint32_t kept = options & ~nAndMask;
  for (uint32_t mode : kModes)
    if (options & mode) {
      kept |= mode;
      break;
    }
  g_dwDinpProcOptions = kept;
  return kept;
}

void ProcessDinpData(NspSampleRecord* record, uint64_t) {
  const uint32_t mode = g_dwDinpProcOptions & nAndMask;
  const uint32_t mask = EightBitStrobe(mode) ? 0xFF00 : 0xFFFF;
  const uint32_t word = record->dinp;
  const uint32_t changed = g_uDinpLastValue ^ word;
  if (changed & mask) {
    const uint32_t rising = changed & word;
    const uint32_t falling = changed & g_uDinpLastValue;
    if (rising) {
      ProcessAnalogOutDinpRedge(rising);
      ProcessDigitalOutDinpRedge(rising);
    } else if (falling) {
      ProcessAnalogOutDinpFedge(falling);
      ProcessDigitalOutDinpFedge(falling);
    }
    g_uDinpLastValue = uint16_t(word);
    WordEvent(mode, word, changed, rising, falling, mask);
  }
  StrobedWords(*record, mode);
}

void SetDinpPreviousWord(uint16_t word) {
  g_uDinpLastValue = word;
  g_uDinpLastStrobeValue = word;
}

void SetDinpStrobeReadIndex(uint16_t index) { g_uDinpLastIndex = uint16_t(index % kStrobeSlots); }

void ClearDinpSynchState() {
  g_uDinpLastIndex = 0;
  ClearSerialSynchState();
}
