// Butterworth sections by the bilinear transform.

#include "tavrelserver/core/nspFilterDesign.h"

#include <cmath>
#include <complex>

namespace {

// Each section is H(z) = gain (1 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2); NspDesignFilter
// multiplies the section gains into one, and NspFilterMagnitude evaluates the finished cascade.
struct Section {
  double gain, a1, a2, b1, b2;
};

// One second-order section of quality q at the corner (bilinear, prewarped).
Section DesignSection(bool highPass, double cornerHz, double q, double sampleRate) {
  // The corner must lie below sampleRate / 2, where the tangent has its pole.
  const double k = std::tan(M_PI * cornerHz / sampleRate);
  const double norm = 1.0 / (1.0 + k / q + k * k);
  Section s;
  s.a1 = 2.0 * (k * k - 1.0) * norm;
  s.a2 = (1.0 - k / q + k * k) * norm;
  s.b1 = highPass ? -2.0 : 2.0;
  s.b2 = 1.0;
  // Makes the passband gain 1: at 0 Hz for a low pass, at half the sample rate for a high pass.
  s.gain = highPass ? norm : k * k * norm;
  return s;
}

// The qualities of the second-order sections of a Butterworth filter of even order.
double Quality(uint32_t order, int section) {
  // Order 2 gives 0.707; order 4 gives 0.541 for section 0 and 1.307 for section 1.
  return 1.0 / (2.0 * std::cos(M_PI * (2 * section + 1) / (2.0 * order)));
}

}  // namespace

NspFilterCoefs NspDesignFilter(uint32_t hpMilliHz, uint32_t hpOrder, uint32_t lpMilliHz, uint32_t lpOrder,
                               double sampleRate) {
  NspFilterCoefs filter{1.0, {0, 0}, {0, 0}, {0, 0}, {0, 0}};
  // Shared by both add calls: with orders 2 and 2 the high pass fills slot 0 and the low pass slot
  // 1.
  int next = 0;
  auto add = [&](bool highPass, uint32_t milliHz, uint32_t order) {
    for (uint32_t s = 0; s < order / 2 && next < 2; ++s, ++next) {
      const Section section = DesignSection(highPass, milliHz / 1000.0, Quality(order, int(s)), sampleRate);
      filter.gain *= section.gain;
      filter.a1[next] = section.a1;
      filter.a2[next] = section.a2;
      filter.b1[next] = section.b1;
      filter.b2[next] = section.b2;
    }
  };
  add(true, hpMilliHz, hpOrder);
  add(false, lpMilliHz, lpOrder);
  return filter;
}

double NspFilterMagnitude(const NspFilterCoefs& filter, double hz, double sampleRate) {
  const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * hz / sampleRate);  // z^-1
  std::complex<double> h = filter.gain;
  // An unused section has zero coefficients, so its factor is 1.
  for (int s = 0; s < 2; ++s)
    h *= (1.0 + filter.b1[s] * z1 + filter.b2[s] * z1 * z1) / (1.0 + filter.a1[s] * z1 + filter.a2[s] * z1 * z1);
  return std::abs(h);
}
