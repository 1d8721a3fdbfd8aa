#pragma once
// The spike cache of an instance: the newest 400 spike packets of every channel, written
// by the packet pump and read (and unit-relabelled) by any program.

#include <cstddef>
#include <cstdint>

#include "instlib/qzEventRecords.h"
#include "instlib/qzInstance.h"
#include "instlib/qzLimits.h"

#pragma pack(push, 4)

// One channel's cache. The newest spike is in slot nextSlot - 1 (wrapping); the cache
// holds the last min(spikesWritten, 400) spikes, and a slot may be overwritten while a
// reader copies it.
struct qzSPKCACHE {
  uint32_t chan;           // 1..596
  uint32_t slotCount;      // 400
  uint32_t slotBytes;      // 288
  uint32_t nextSlot;       // 0..399: the slot the next spike fills
  uint32_t spikesWritten;  // since the last reset
  qzPKT_SPIKE spikes[qzSPIKE_SLOTS];
};
static_assert(sizeof(qzSPKCACHE) == 115220);
static_assert(offsetof(qzSPKCACHE, nextSlot) == 12);
static_assert(offsetof(qzSPKCACHE, spikesWritten) == 16);
static_assert(offsetof(qzSPKCACHE, spikes) == 20);

struct qzSPKBUFF {
  uint32_t reserved;
  uint32_t chanCount;   // 596
  uint32_t cacheBytes;  // 115,220
  uint32_t slotCount;   // 400
  qzSPKCACHE cache[qzMAX_CHANS];  // channel 1 first
};
static_assert(sizeof(qzSPKBUFF) == 68671136);
static_assert(sizeof(qzSPKBUFF) == qzSPK_BUFFER_BYTES);
static_assert(offsetof(qzSPKBUFF, chanCount) == 4);
static_assert(offsetof(qzSPKBUFF, cacheBytes) == 8);
static_assert(offsetof(qzSPKBUFF, slotCount) == 12);
static_assert(offsetof(qzSPKBUFF, cache) == 16);

#pragma pack(pop)

// Writes the header words of the cache and of every channel cache into a fresh
// (all-zero) spike cache.
void qzInitSpikeCache(qzSPKBUFF* spk);

// Copies a spike packet into the next slot of a channel's cache (channel 1..596), counts
// it and advances the slot. A packet longer than a slot, or a channel outside the table,
// is not stored: returns false.
bool qzStoreSpike(qzSPKBUFF* spk, uint32_t chan, const void* packet);

// Restarts the spike count of a channel (1..596); other channels: nothing.
void qzResetSpikeCount(qzSPKBUFF* spk, uint32_t chan);
