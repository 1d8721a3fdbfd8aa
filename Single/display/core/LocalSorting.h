#pragma once
// The display programs' own sorting of a channel's spikes by hoops while the user drags
// one: the hoop table in its two forms (the windows' 32-bit limits, the instrument's
// 16-bit record), the classification of one spike against it, and the rewrite of the
// units of the channel's cached spikes, which every reader of the shared cache then sees.

#include "Single/display/core/HoopEditing.h"
#include "Single/display/core/SpikeSelection.h"
#include "instlib/qzChanRecord.h"

#include <cstdint>

namespace display {

// The instrument's record: valid and index copied, limits sign-extended.
HoopTable HoopsFromRecord(const qzHOOP (&record)[kHoopUnits][kHoopsPerUnit]);
// The windows' table as the record: limits held to -32767..32767.
void HoopsToRecord(const HoopTable& hoops, qzHOOP (&record)[kHoopUnits][kHoopsPerUnit]);
bool SameHoops(const HoopTable& a, const HoopTable& b);
int ValidHoopCount(const HoopTable& hoops, int unit);

// The first unit 1..5 whose first hoop is valid and whose every valid hoop holds the
// spike's sample at the hoop's index; 0 when none does. A hoop whose index lies outside
// the samples the spike holds (`spikeLength`, bounded by the packet) is no match.
uint32_t ClassifyByHoops(const HoopTable& hoops, const qzPKT_SPIKE& spike, int spikeLength);

// How many of the newest cached spikes the programs revisit: min(written, slots - 30),
// none for a cache of 30 slots or fewer.
uint32_t RecentSpikeCount(const CacheState& state);

// Rewrites the unit of the newest cached spikes (RecentSpikeCount) whose channel id is
// `channelId`: the hoop classification when `hoopSorting`, else 0. -> how many changed.
uint32_t ResortCachedSpikes(qzSPKCACHE& cache, uint16_t channelId, bool hoopSorting, const HoopTable& hoops,
                            int spikeLength);

}  // namespace display
