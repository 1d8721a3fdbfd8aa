#pragma once
// Sorting by hoops: amplitude windows that a unit's spikes pass through.

#include <cstdint>

#include "instlib/qzChanRecord.h"

// Whether a waveform of length samples fits one unit's hoops: the unit's first hoop is
// valid and every valid hoop holds min <= wave[time] <= max. A hoop's time comes from an
// edited or loaded record, so a valid hoop whose time lies outside the waveform never fits.
inline bool qzFitsUnitHoops(const qzHOOP (&hoops)[qzMAX_HOOPS], const int16_t* wave,
                            uint32_t length) {
  if (!hoops[0].valid) return false;
  for (const qzHOOP& hoop : hoops) {
    if (!hoop.valid) continue;
    if (hoop.time < 0 || static_cast<uint32_t>(hoop.time) >= length) return false;
    const int16_t sample = wave[hoop.time];
    if (sample < hoop.min || sample > hoop.max) return false;
  }
  return true;
}

// The first unit (1..5) whose hoops the waveform fits; 0 when none does.
inline uint32_t qzHoopUnit(const qzHOOP (&hoops)[qzMAX_UNITS][qzMAX_HOOPS], const int16_t* wave,
                           uint32_t length) {
  for (uint32_t unit = 0; unit < qzMAX_UNITS; ++unit) {
    if (qzFitsUnitHoops(hoops[unit], wave, length)) return unit + 1;
  }
  return 0;
}
