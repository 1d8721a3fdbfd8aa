#include "instlib/qzConfigImage.h"

#include <cstring>

namespace {

void PutWord(uint8_t* at, uint32_t value) {
  std::memcpy(at, &value, sizeof value);
}

constexpr uint32_t kRunningMarker = 96;
constexpr uint32_t kSpikeChannels = 596;
constexpr uint32_t kSpikeCacheBytes = 115220;
constexpr uint32_t kSpikeSlots = 400;
constexpr uint32_t kSpikeSlotBytes = 288;

}  // namespace

void qzInitConfigImage(uint8_t* cfg) {
  PutWord(cfg, kRunningMarker);
}

void qzInitSpikeCache(uint8_t* spk) {
  PutWord(spk + 0, kSpikeChannels);
  PutWord(spk + 4, kSpikeCacheBytes);
  PutWord(spk + 8, kSpikeSlots);
  for (uint32_t i = 0; i < kSpikeChannels; ++i) {
    uint8_t* cache = spk + 16 + i * kSpikeCacheBytes;
    PutWord(cache + 0, i + 1);
    PutWord(cache + 4, kSpikeSlots);
    PutWord(cache + 8, kSpikeSlotBytes);
  }
}
