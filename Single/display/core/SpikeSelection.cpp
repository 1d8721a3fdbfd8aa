/*
 * Reads a cache's counters, steps back from the newest spike and decides which units are shown.
 * ReadCacheState comes first: SlotBack divides by the slot count it returns, so an empty state
 * must not reach it. The host's filter and a window's mask are separate tests.
 */
#include "Single/display/core/SpikeSelection.h"

#include "instlib/qzLimits.h"
#include "platform/kernel/Atomics.h"

#include <algorithm>
#include <cstring>

namespace display {

CacheState ReadCacheState(const qzSPKCACHE& cache) {
  CacheState state;
  state.slotCount = std::min(platform::LoadAcquire(&cache.slotCount), qzSPIKE_SLOTS);
  state.nextSlot = platform::LoadAcquire(&cache.nextSlot);
  state.spikesWritten = platform::LoadAcquire(&cache.spikesWritten);
  if (state.nextSlot >= state.slotCount) state = CacheState{};
  return state;
}

uint32_t SlotBack(const CacheState& state, uint32_t k) {
  // Adding slotCount first keeps the unsigned subtraction from wrapping: with 400 slots and
  // nextSlot 0, k = 1 gives slot 399.
  return (state.nextSlot + state.slotCount - k % state.slotCount) % state.slotCount;
}

uint32_t SpikeUnit(const qzPKT_SPIKE& spike) {
  uint16_t type;
  std::memcpy(&type, &spike.header.type, sizeof type);
  return type;
}

int ReadableSamples(const qzPKT_SPIKE& spike, int spikeLength) {
  uint16_t dlen;
  std::memcpy(&dlen, &spike.header.dlen, sizeof dlen);
  // A dlen of 28 gives 48 samples; one below 4 goes negative and ends as 0.
  const int inPacket = 2 * int(dlen) - 8;  // the payload after peak and valley, in samples
  return std::max(0, std::min({spikeLength, int(qzMAX_SPIKE_LENGTH), inPacket}));
}

bool HostFilter::Shows(uint32_t unit) const {
  if (unit == kNoiseUnit && !showNoise) return false;
  const uint32_t bit = unit <= 5 ? unit : kOtherUnitsBit;
  return (visibleUnits >> bit) & 1u;
}

bool WindowDraws(uint32_t unitMask, uint32_t unit) {
  if (DrawsAsNoise(unitMask, unit)) return true;
  return unit < 6 && ((unitMask >> unit) & 1u);
}

}  // namespace display
