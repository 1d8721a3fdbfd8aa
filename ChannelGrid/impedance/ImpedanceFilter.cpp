/*
 * Runs an IIR filter over raw 16-bit samples and holds the stored coefficients of the band-pass
 * that the impedance measurement passes to its cells.
 */
#include "ChannelGrid/impedance/ImpedanceFilter.h"

#include <algorithm>

namespace impedance {

const FilterRecord kImpedanceFilter = {
    "900 Hz to 1100 Hz Butter, sampled at 30 kS/s. 4th order each side, 8th order overall",
    {1.0, -7.71981124868017, 26.24024803400578, -51.28804072574503, 63.04346399505128, -49.90342181714073,
     24.84257131452111, -7.11131731048116, 0.89631107897319},
    {1.822720494323e-07, 0.0, -7.290881977293e-07, 0.0, 1.0936322965939e-06, 0.0, -7.290881977293e-07, 0.0,
     1.822720494323e-07},
};

void FilterIir(uint32_t n, const double* a, const double* b, std::size_t count, const int16_t* x, double* y) {
  if (count == 0) return;
  for (std::size_t i = 0; i < count; ++i) {
    // The first outputs use as many past terms as exist.
    const std::size_t terms = std::min<std::size_t>(i, n);
    double forward = 0.0, feedback = 0.0;
    // With n = 8 and i = 3, terms is 3: x[3] to x[0] and y[2] to y[0] are used, so no index falls
    // below zero.
    for (std::size_t k = 0; k <= terms; ++k) forward += b[k] * x[i - k];
    for (std::size_t k = 1; k <= terms; ++k) feedback += a[k] * y[i - k];
    y[i] = forward - feedback;
  }
}

}  // namespace impedance
