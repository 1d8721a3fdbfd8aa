// Checking, storing and building the headstage's SPI frames.

#include "tavrelserver/host/links/cheetahFrame.h"

namespace {

constexpr int kCheetahSamplesAt = 2;
constexpr int kSyncAt = 200;
constexpr int kDinpAt = 202;
constexpr int kCrcAt = 204;
constexpr uint16_t kPolynomial = 0x8005;

uint16_t LittleEndian(const uint8_t* bytes) { return uint16_t(bytes[0] | bytes[1] << 8); }

}  // namespace

void CheetahInitCrcTable(uint16_t table[256]) {
  for (int i = 0; i < 256; ++i) {
    uint16_t crc = uint16_t(i << 8);
    // Entry 1 starts as 0x0100, reaches 0x8000 after seven shifts, and the eighth drops the top
    // bit and leaves 0x8005.
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) ? uint16_t((crc << 1) ^ kPolynomial) : uint16_t(crc << 1);
    table[i] = crc;
  }
}

uint16_t CheetahCrc(const uint16_t table[256], const uint8_t* bytes, size_t count) {
  uint16_t crc = 0;
  // With a zero start and no final inversion, data followed by its own CRC brings the register
  // back to 0. Byte 0x01 gives 0x8005; feeding 0x80 then gives 0x0500, and 0x05 gives 0.
  for (size_t k = 0; k < count; ++k) crc = uint16_t((crc << 8) ^ table[((crc >> 8) ^ bytes[k]) & 0xFF]);
  return crc;
}

void CheetahInitChannelMap(uint16_t map[CHEETAH_SAMPLES]) {
  for (int k = 0; k < CHEETAH_SAMPLES; ++k) map[k] = k < 96 ? uint16_t(k) : uint16_t(CHEETAH_CHANNEL_AINP + k - 96);
}

CheetahVerdict CheetahJudgeFrame(const uint8_t* frame, const uint16_t table[256], uint8_t* previousSequence,
                                 bool* duplicate) {
  const bool goodHeader = frame[0] == CHEETAH_HEADER;
  *duplicate = goodHeader && frame[1] == *previousSequence;
  // The number moves on even when the CRC is bad, so a good frame that repeats a damaged one's
  // sequence number is judged a duplicate.
  if (goodHeader && !*duplicate) *previousSequence = frame[1];
  const bool goodCrc = CheetahCrc(table, frame, CHEETAH_FRAME_BYTES) == 0;
  if (!goodHeader || !goodCrc) return CHEETAH_DISCREPANCY;
  return *duplicate ? CHEETAH_DUPLICATE : CHEETAH_GOOD;
}

void CheetahStoreFrame(const uint8_t* frame, const uint16_t map[CHEETAH_SAMPLES], NspSampleRecord* record) {
  for (int k = 0; k < CHEETAH_SAMPLES; ++k) {
    const uint16_t word = LittleEndian(frame + kCheetahSamplesAt + 2 * k);
    const int channel = map[k];
    // Map entry 40 lands in frontEnd[1].chan[8] and entry 257 in ainp[1]; entries above 258 are
    // dropped.
    if (channel < NSP_FE_LANES) record->frontEnd[channel / 32].chan[channel % 32] = word;
    else if (channel - CHEETAH_CHANNEL_AINP < 3) record->ainp[channel - CHEETAH_CHANNEL_AINP] = word;
  }
  record->dinp = LittleEndian(frame + kDinpAt);
  record->dinpStrobeIndex = 0;
  for (uint16_t& word : record->dinpStrobed) word = 0;
  record->serial = 0;  // serialSync, the fourteenth of the fifteen, is kept
}

uint16_t CheetahSyncWord(const uint8_t* frame) { return LittleEndian(frame + kSyncAt); }

void CheetahBuildFrame(const uint16_t table[256], uint8_t sequence, uint16_t first, uint16_t sync, uint16_t dinp,
                       uint8_t* frame) {
  frame[0] = CHEETAH_HEADER;
  frame[1] = sequence;
  for (int k = 0; k < CHEETAH_SAMPLES; ++k) {
    const uint16_t word = uint16_t(first + k);
    frame[kCheetahSamplesAt + 2 * k] = uint8_t(word & 0xFF);
    frame[kCheetahSamplesAt + 2 * k + 1] = uint8_t(word >> 8);
  }
  frame[kSyncAt] = uint8_t(sync & 0xFF);
  frame[kSyncAt + 1] = uint8_t(sync >> 8);
  frame[kDinpAt] = uint8_t(dinp & 0xFF);
  frame[kDinpAt + 1] = uint8_t(dinp >> 8);
  // The CRC goes in high byte first, unlike the other words, or the CRC over the whole frame would
  // not come out 0.
  const uint16_t crc = CheetahCrc(table, frame, kCrcAt);
  frame[kCrcAt] = uint8_t(crc >> 8);
  frame[kCrcAt + 1] = uint8_t(crc & 0xFF);
}
