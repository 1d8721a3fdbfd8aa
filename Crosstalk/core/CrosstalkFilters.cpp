/*
 * Supplies the coefficients of the two band-pass filters and the correlation of filtered series.
 * PearsonCorrelation does everything for one pair in two passes. MomentsOf takes out the part that
 * depends on one series alone, so PearsonCorrelations needs just the cross sums, for up to four
 * partners in a single pass. Both routes must keep the same order of operations, or their results
 * would differ in the last bits.
 */
#include "Crosstalk/core/CrosstalkFilters.h"

#include <algorithm>
#include <cmath>

namespace crosstalk {

const BandPassRecord kBandA = {
    "500 Hz to 1000 Hz Butter, sampled at 30 kS/s. 2nd order each side, 4th order overall",
    {1.0, -3.80994156238846, 5.48569390782525, -3.53765508896586, 0.862348626030082},
    {0.00255053515854834, 0.0, -0.00510107031709668, 0.0, 0.00255053515854834},
};

const BandPassRecord kBandB = {
    "1750 Hz to 2250 Hz Butter, sampled at 30 kS/s. 2nd order each side, 4th order overall",
    {1.0, -3.52394036170003, 4.96064957681312, -3.27209363966335, 0.862348626030083},
    {0.00255053515853657, 0.0, -0.00510107031707314, 0.0, 0.00255053515853657},
};

double PearsonCorrelation(const double* x, const double* y, std::size_t n) {
  if (n == 0) return 0.0;
  double meanX = 0.0, meanY = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    meanX += x[i];
    meanY += y[i];
  }
  meanX /= double(n);
  meanY /= double(n);
  double sxx = 0.0, syy = 0.0, sxy = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double dx = x[i] - meanX, dy = y[i] - meanY;
    sxx += dx * dx;
    syy += dy * dy;
    sxy += dx * dy;
  }
  // The tiny term is added after the root, so it matters only when a series is flat or nearly so.
  return sxy / (std::sqrt(sxx * syy) + 1e-20);
}

SeriesMoments MomentsOf(const double* x, std::size_t n) {
  SeriesMoments moments;
  moments.n = n;
  if (n == 0) return moments;
  for (std::size_t i = 0; i < n; ++i) moments.mean += x[i];
  moments.mean /= double(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double dx = x[i] - moments.mean;
    moments.squares += dx * dx;
  }
  return moments;
}

// Every ys[k] must have at least mx.n values; the n in mys[k] is not checked. A count above the
// batch size is cut, and the entries of r past it stay untouched.
void PearsonCorrelations(const double* x, const SeriesMoments& mx, const double* const* ys, const SeriesMoments* mys,
                         std::size_t count, double* r) {
  count = std::min(count, kCorrelationBatch);
  if (count == 0) return;
  if (mx.n == 0) {
    std::fill(r, r + count, 0.0);
    return;
  }
  // Four chains always run; a batch of fewer repeats its first partner in the lanes left.
  static_assert(kCorrelationBatch == 4);
  const double* y[kCorrelationBatch];
  double mean[kCorrelationBatch];
  for (std::size_t k = 0; k < kCorrelationBatch; ++k) {
    // With count = 2 the lanes read partners 0, 1, 0, 0, so no pointer past the given ones is
    // touched. The repeated sums are dropped when r is written.
    y[k] = ys[k < count ? k : 0];
    mean[k] = mys[k < count ? k : 0].mean;
  }
  const double* const y0 = y[0];
  const double* const y1 = y[1];
  const double* const y2 = y[2];
  const double* const y3 = y[3];
  double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
  for (std::size_t i = 0; i < mx.n; ++i) {
    const double dx = x[i] - mx.mean;
    s0 += dx * (y0[i] - mean[0]);
    s1 += dx * (y1[i] - mean[1]);
    s2 += dx * (y2[i] - mean[2]);
    s3 += dx * (y3[i] - mean[3]);
  }
  const double sums[kCorrelationBatch] = {s0, s1, s2, s3};
  for (std::size_t k = 0; k < count; ++k) r[k] = sums[k] / (std::sqrt(mx.squares * mys[k].squares) + 1e-20);
}

}  // namespace crosstalk
