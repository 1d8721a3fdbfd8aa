#pragma once
// The two bands every channel's record is filtered into before channels are compared,
// and the correlation of two filtered records.

#include <cstddef>
#include <cstdint>

namespace crosstalk {

// A band-pass as the program keeps it: a description, then the denominator a[0..4]
// (a[0] = 1) and the numerator b[0..4], used exactly as stored.
struct BandPassRecord {
  char text[256];
  double a[5];
  double b[5];
};
static_assert(sizeof(BandPassRecord) == 256 + 10 * sizeof(double));

inline constexpr uint32_t kBandOrder = 4;

// 500 Hz to 1000 Hz and 1750 Hz to 2250 Hz, Butterworth, 2nd order each side, 30 kS/s.
extern const BandPassRecord kBandA;
extern const BandPassRecord kBandB;

// The Pearson correlation of x[0..n-1] and y[0..n-1]; sums in index order, and 1e-20 in
// the denominator so that a flat series gives 0 rather than a division by zero.
double PearsonCorrelation(const double* x, const double* y, std::size_t n);

}  // namespace crosstalk
