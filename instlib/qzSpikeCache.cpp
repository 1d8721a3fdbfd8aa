/*
 * Keeps a ring of recent spikes per channel in memory that other programs read. A store copies the
 * packet first and then moves nextSlot and raises spikesWritten with release stores, so a reader
 * that acquires either word sees the finished copy. Both words are loaded and stored in separate
 * steps, so a channel needs one storing thread at a time.
 */
#include "instlib/qzSpikeCache.h"

#include <atomic>
#include <cstring>

#include "instlib/qzPacket.h"

namespace {

uint32_t PacketBytes(const void* packet) {
  uint16_t dlen;
  std::memcpy(&dlen, static_cast<const uint8_t*>(packet) + offsetof(qzPKT_HEADER, dlen),
              sizeof dlen);
  // dlen counts 4-byte words after the 16-byte header: 68 gives 288 bytes and just fills a slot,
  // 69 gives 292 and is refused.
  return qzPKT_HEADER_SIZE + 4u * dlen;
}

}  // namespace

void qzInitSpikeCache(qzSPKBUFF* spk) {
  spk->chanCount = qzMAX_CHANS;
  spk->cacheBytes = sizeof(qzSPKCACHE);
  spk->slotCount = qzSPIKE_SLOTS;
  for (uint32_t i = 0; i < qzMAX_CHANS; ++i) {
    qzSPKCACHE& cache = spk->cache[i];
    cache.chan = i + 1;
    cache.slotCount = qzSPIKE_SLOTS;
    cache.slotBytes = qzSPIKE_SLOT_BYTES;
  }
}

bool qzStoreSpike(qzSPKBUFF* spk, uint32_t chan, const void* packet) {
  if (chan < 1 || chan > qzMAX_CHANS) return false;
  const uint32_t bytes = PacketBytes(packet);
  if (bytes > qzSPIKE_SLOT_BYTES) return false;
  qzSPKCACHE& cache = spk->cache[chan - 1];
  std::atomic_ref<uint32_t> next(cache.nextSlot);
  std::atomic_ref<uint32_t> written(cache.spikesWritten);
  // Every program may write into the cache, so a slot number out of range starts over.
  uint32_t slot = next.load(std::memory_order_relaxed);
  if (slot >= qzSPIKE_SLOTS) slot = 0;
  // A packet shorter than the slot leaves the older spike's bytes behind it.
  std::memcpy(&cache.spikes[slot], packet, bytes);
  next.store(slot + 1 == qzSPIKE_SLOTS ? 0 : slot + 1, std::memory_order_release);
  written.store(written.load(std::memory_order_relaxed) + 1, std::memory_order_release);
  return true;
}

void qzResetSpikeCount(qzSPKBUFF* spk, uint32_t chan) {
  if (chan < 1 || chan > qzMAX_CHANS) return;
  std::atomic_ref<uint32_t>(spk->cache[chan - 1].spikesWritten).store(0, std::memory_order_release);
}
