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

// What that correlation takes from one series alone, over its n values: the mean and the
// sum of squared deviations, summed in index order as PearsonCorrelation sums them.
struct SeriesMoments {
  std::size_t n = 0;
  double mean = 0.0;
  double squares = 0.0;
};
SeriesMoments MomentsOf(const double* x, std::size_t n);

// The correlations of x with `count` series ys[k] (at most kCorrelationBatch) of the same
// n values, from their moments: each r[k] is the very number PearsonCorrelation(x, ys[k],
// n) gives, the same sums in the same order. Each correlation's sum is a chain of
// dependent additions; running the partners' chains side by side takes about the time
// of one, where the two-pass routine runs five such chains one partner after another.
inline constexpr std::size_t kCorrelationBatch = 4;
void PearsonCorrelations(const double* x, const SeriesMoments& mx, const double* const* ys, const SeriesMoments* mys,
                         std::size_t count, double* r);

}  // namespace crosstalk
