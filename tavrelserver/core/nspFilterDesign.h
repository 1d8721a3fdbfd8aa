#pragma once
// Butterworth filters as the processor runs them: a cascade of two second-order sections
// (b0 = a0 = 1) and an overall gain, designed by the bilinear transform with prewarping.

#include <cstdint>

struct NspFilterCoefs {
  double gain;
  double a1[2], a2[2], b1[2], b2[2];  // per section
};

// High pass of `hpOrder` and low pass of `lpOrder` (corners in mHz; orders 0, 2 or 4, the
// two orders adding up to at most 4) at `sampleRate`. Unused sections pass the signal.
NspFilterCoefs NspDesignFilter(uint32_t hpMilliHz, uint32_t hpOrder, uint32_t lpMilliHz, uint32_t lpOrder,
                               double sampleRate);

// |H| of the cascade at `hz`.
double NspFilterMagnitude(const NspFilterCoefs& filter, double hz, double sampleRate);
