#pragma once
// The band-pass that isolates the patient cable's test signal near 1 kHz, and the
// difference equation that runs it over a cell's raw samples.

#include <cstddef>
#include <cstdint>

namespace impedance {

// A filter as the program keeps it: a description, then the denominator a[0..8] and the
// numerator b[0..8] of the transfer function, used exactly as stored.
struct FilterRecord {
  char text[256];
  double a[9];
  double b[9];
};
static_assert(sizeof(FilterRecord) == 400);

inline constexpr uint32_t kFilterOrder = 8;

// 900 Hz to 1100 Hz, Butterworth, 4th order each side, at 30 kS/s.
extern const FilterRecord kImpedanceFilter;

// y = the filter of order n (a[0] taken as 1, never divided by) run over x[0..count-1]
// from a zero state. Writes nothing when count is 0.
void FilterIir(uint32_t n, const double* a, const double* b, std::size_t count, const int16_t* x, double* y);

}  // namespace impedance
