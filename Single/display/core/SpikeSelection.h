#pragma once
// Which cached spikes a spike window draws. The cache lies in shared memory and the pump
// writes it while a window reads: its counters are read once per repaint and checked, a
// slot is read only within the cache and a waveform only within its slot and packet.

#include "instlib/qzEventRecords.h"
#include "instlib/qzSpikeCache.h"

#include <cstdint>

namespace display {

constexpr uint32_t kNoiseUnit = 255;
// The visible-unit mask's bit for every unit number above 5 (the noise unit among them).
constexpr uint32_t kOtherUnitsBit = 31;

// The counters of one reading of a channel's cache. A cache that is not set up (no
// slots, a next slot beyond them) reads as empty; more slots than a cache has count as
// the cache's slots.
struct CacheState {
  uint32_t slotCount = 0;
  uint32_t nextSlot = 0;
  uint32_t spikesWritten = 0;
  bool Empty() const { return slotCount == 0; }
};
CacheState ReadCacheState(const qzSPKCACHE& cache);

// The slot of the k-th newest spike (k = 1 the newest, k <= slot count).
uint32_t SlotBack(const CacheState& state, uint32_t k);
// The unit of a cached or received spike packet (its header's type).
uint32_t SpikeUnit(const qzPKT_SPIKE& spike);
// How many samples of a spike can be read: the spike length, but never past the slot
// (128 samples) or the packet's own length.
int ReadableSamples(const qzPKT_SPIKE& spike, int spikeLength);

// The host's display filter: the visible-unit mask (bit u for units 0 to 5, bit 31 for
// every other unit) and the show-noise flag.
struct HostFilter {
  uint32_t visibleUnits = 0xFFFFFFFFu;
  bool showNoise = false;
  bool Shows(uint32_t unit) const;
};

// Whether a window with this unit mask draws a unit: units 0 to 5 by their bit, the noise
// unit only when bits 0 to 7 are all set, no other unit ever.
bool WindowDraws(uint32_t unitMask, uint32_t unit);
// Whether the unit is drawn with the noise pen: the noise unit in a window whose mask has
// bits 0 to 7 set.
inline bool DrawsAsNoise(uint32_t unitMask, uint32_t unit) {
  return unit == kNoiseUnit && (unitMask & kNoiseUnit) == kNoiseUnit;
}

// What a repaint of a spike window draws again: the spikes from `depth` back to the
// newest (SlotBack(depth) down to SlotBack(1)), oldest first, of those the host shows.
struct RedrawPlan {
  uint32_t depth = 0;      // 0: nothing
  uint32_t startCount = 0;  // the window's start count after a restarted cache
};
// The newest spikes counting back until `redrawCount` spikes that the host shows are
// among them, from those written since `startCount` and still in the cache.
template <typename ShowsAtDepth>
RedrawPlan PlanRedraw(const CacheState& state, uint32_t startCount, uint32_t redrawCount, ShowsAtDepth shows);

// ---- template body ----

template <typename ShowsAtDepth>
RedrawPlan PlanRedraw(const CacheState& state, uint32_t startCount, uint32_t redrawCount, ShowsAtDepth shows) {
  RedrawPlan plan;
  // A cache restarted below the start count: everything in it is new.
  plan.startCount = startCount > state.spikesWritten ? 0 : startCount;
  if (redrawCount == 0 || state.Empty()) return plan;
  uint32_t available = state.spikesWritten - plan.startCount;
  if (available > state.slotCount) available = state.slotCount;
  if (available > redrawCount) {
    uint32_t counted = 0;
    for (uint32_t k = 1; k < available; ++k) {
      if (shows(k) && ++counted == redrawCount) {
        available = k;
        break;
      }
    }
  }
  plan.depth = available;
  return plan;
}

}  // namespace display
