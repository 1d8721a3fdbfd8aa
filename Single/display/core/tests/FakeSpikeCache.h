#pragma once
// A channel's spike cache in heap memory with the shared layout, filled as the pump fills
// it, for tests of the display library.

#include "instlib/qzEventRecords.h"
#include "instlib/qzSpikeCache.h"

#include <cstring>
#include <memory>

namespace display::testing {

struct FakeSpikeCache {
  FakeSpikeCache() : cache(std::make_unique<qzSPKCACHE>()) {
    std::memset(cache.get(), 0, sizeof(qzSPKCACHE));
    cache->chan = 1;
    cache->slotCount = qzSPIKE_SLOTS;
    cache->slotBytes = sizeof(qzPKT_SPIKE);
  }

  // Stores a spike of a unit whose samples all come from `sample(i)`.
  template <typename Sample>
  void Add(uint16_t unit, int length, Sample sample, uint64_t time = 0) {
    qzPKT_SPIKE& spike = cache->spikes[cache->nextSlot];
    std::memset(&spike, 0, sizeof spike);
    spike.header.time = time;
    spike.header.chid = 1;
    spike.header.type = unit;
    spike.header.dlen = qzSpikeDlen(uint32_t(length));
    for (int i = 0; i < length && i < int(qzMAX_SPIKE_LENGTH); ++i) spike.wave[i] = int16_t(sample(i));
    cache->nextSlot = (cache->nextSlot + 1) % cache->slotCount;
    ++cache->spikesWritten;
  }
  void Add(uint16_t unit, int length) {
    Add(unit, length, [](int) { return 0; });
  }

  std::unique_ptr<qzSPKCACHE> cache;
};

}  // namespace display::testing
