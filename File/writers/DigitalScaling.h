#pragma once
// Digital sample values to analog values in a channel's user scaling.

#include <cstdint>

#include "File/writers/WriterSources.h"

namespace filewriters {

// value x (analog maximum / analog gain) / digital maximum, the first division truncating;
// the value unchanged when the gain or the digital maximum is 0. Evaluated in 64 bits,
// so no product overflows.
int64_t ScaleDigitalToAnalog(const Scaling& scaling, int64_t value);

// The same with the channel's user input scaling from the attached instance, saturated to
// the int range; the value unchanged when the scaling cannot be read.
int ScaleDigitalToAnalog(int channel, int value, unsigned instance);

}  // namespace filewriters
