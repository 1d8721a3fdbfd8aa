#pragma once
// The threshold arithmetic of the threshold program, and the channels it sets.

#include "instlib/qzChanRecord.h"

#include <cstdint>
#include <optional>

namespace levelgate {

// The noise mode's threshold: multiplier x RMS, kept within the channel's digital range
// [digmin, digmax] (also when it overflowed to infinity) and then truncated toward zero.
// Nothing when the product is no number.
std::optional<int32_t> NoiseThreshold(double multiplier, double rms, const qzSCALING& scaling);

// The fixed mode's threshold for a value in the channel's analog unit (µV on the front
// end): with q = anamax / anagain, (value x digmax) / q, divisions truncating toward zero,
// kept within [digmin, digmax]. Nothing when the scaling cannot convert (anagain or q is 0).
std::optional<int32_t> FixedThreshold(int32_t value, const qzSCALING& scaling);

// Whether the channel is an analog input (capability 0x100), the channels both modes set.
bool IsAnalogInput(uint32_t channel);

// Sets the threshold of every analog input of the instance to `value` (fixed mode).
// Channels whose scaling cannot convert keep theirs.
void SetFixedThresholds(int32_t value);

}  // namespace levelgate
