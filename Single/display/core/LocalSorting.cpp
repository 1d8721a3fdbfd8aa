/*
 * Sorts spikes by hoops and writes the resulting unit into the shared cache. ResortCachedSpikes
 * walks the newest spikes, asks ClassifyByHoops about those of one channel and stores the answer
 * in the header's type field. The record functions carry hoops between the windows' table and the
 * narrower record.
 */
#include "Single/display/core/LocalSorting.h"

#include <algorithm>

namespace display {

HoopTable HoopsFromRecord(const qzHOOP (&record)[kHoopUnits][kHoopsPerUnit]) {
  HoopTable hoops{};
  for (int u = 0; u < kHoopUnits; ++u)
    for (int h = 0; h < kHoopsPerUnit; ++h) {
      const qzHOOP& in = record[u][h];
      hoops[size_t(u)][size_t(h)] = Hoop{in.valid, in.time, in.min, in.max};
    }
  return hoops;
}

void HoopsToRecord(const HoopTable& hoops, qzHOOP (&record)[kHoopUnits][kHoopsPerUnit]) {
  for (int u = 0; u < kHoopUnits; ++u)
    for (int h = 0; h < kHoopsPerUnit; ++h) {
      const Hoop& in = hoops[size_t(u)][size_t(h)];
      // Clamped before narrowing: 40000 becomes 32767, where a bare cast would wrap to -25536.
      record[u][h] = qzHOOP{in.valid, in.sampleIndex, int16_t(std::clamp(in.min, -32767, 32767)),
                            int16_t(std::clamp(in.max, -32767, 32767))};
    }
}

bool SameHoops(const HoopTable& a, const HoopTable& b) {
  for (int u = 0; u < kHoopUnits; ++u)
    for (int h = 0; h < kHoopsPerUnit; ++h) {
      const Hoop& x = a[size_t(u)][size_t(h)];
      const Hoop& y = b[size_t(u)][size_t(h)];
      // Invalid slots are compared too, so leftover limits in an unused slot make two tables
      // differ.
      if (x.valid != y.valid || x.sampleIndex != y.sampleIndex || x.min != y.min || x.max != y.max) return false;
    }
  return true;
}

int ValidHoopCount(const HoopTable& hoops, int unit) {
  // Units count from 1 here, while the table's rows count from 0.
  if (unit < 1 || unit > kHoopUnits) return 0;
  const auto& row = hoops[size_t(unit - 1)];
  return int(std::count_if(row.begin(), row.end(), [](const Hoop& h) { return h.valid != 0; }));
}

uint32_t ClassifyByHoops(const HoopTable& hoops, const qzPKT_SPIKE& spike, int spikeLength) {
  const int samples = ReadableSamples(spike, spikeLength);
  for (int u = 0; u < kHoopUnits; ++u) {
    const auto& row = hoops[size_t(u)];
    // A unit without hoops would otherwise fail no test and claim the spike.
    if (!row[0].valid) continue;
    bool inside = true;
    for (const Hoop& hoop : row) {
      if (!hoop.valid) continue;
      // Checked before wave is read, so an index from the table cannot reach past the samples.
      if (hoop.sampleIndex < 0 || hoop.sampleIndex >= samples) {
        inside = false;
        break;
      }
      const int32_t sample = spike.wave[hoop.sampleIndex];
      if (sample < hoop.min || sample > hoop.max) {
        inside = false;
        break;
      }
    }
    if (inside) return uint32_t(u + 1);
  }
  return 0;
}

uint32_t RecentSpikeCount(const CacheState& state) {
  // Keeps the unsigned subtraction from wrapping. With 400 slots, 1000 written spikes give 370 and
  // 50 give 50.
  if (state.slotCount <= 30) return 0;
  return std::min(state.spikesWritten, state.slotCount - 30);
}

uint32_t ResortCachedSpikes(qzSPKCACHE& cache, uint16_t channelId, bool hoopSorting, const HoopTable& hoops,
                            int spikeLength) {
  // One reading of the state serves the whole walk, so the count and the slots refer to the same
  // newest spike.
  const CacheState state = ReadCacheState(cache);
  const uint32_t count = RecentSpikeCount(state);
  uint32_t changed = 0;
  for (uint32_t k = 1; k <= count; ++k) {
    qzPKT_SPIKE& spike = cache.spikes[SlotBack(state, k)];
    if (spike.header.chid != channelId) continue;
    const uint16_t unit = uint16_t(hoopSorting ? ClassifyByHoops(hoops, spike, spikeLength) : 0);
    if (spike.header.type != unit) {
      spike.header.type = unit;
      ++changed;
    }
  }
  return changed;
}

}  // namespace display
