#pragma once
// Scale conversions between a channel's digital values and its analog units.

#include "instlib/qzChanRecord.h"

#include <cstdint>
#include <optional>

namespace raster {

// A continuous display maximum in analog units: (anamax / anagain) * value / digmax,
// the value unchanged when anagain or digmax is 0.
int32_t ConvertRange(const qzSCALING& scaling, int32_t value);

// The full scale of a bar in digital values: digmax * range / anamax; none when anamax
// or the result is 0.
std::optional<int64_t> BarFullScale(const qzSCALING& scaling, int32_t range);

// The digital display maximum of an analog range: value * digmax / (anamax / anagain);
// none when the quotient is 0 (anagain 0 or above anamax) or the result leaves int32.
std::optional<int32_t> DigitalRange(const qzSCALING& scaling, int32_t value);

}  // namespace raster
