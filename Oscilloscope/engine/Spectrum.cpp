#include "Oscilloscope/engine/Spectrum.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace scope {

namespace {

// Tables 1 to 16 of the bit-reversal permutation, built on the first transform and
// released at exit with the other statics.
class BitReversalTables {
 public:
  BitReversalTables() {
    for (int n = 1; n <= kMaxBits; ++n) {
      tables_[size_t(n)].resize(size_t(1) << n);
      for (unsigned i = 0; i < (1u << n); ++i) tables_[size_t(n)][i] = ReverseBits(i, n);
    }
  }
  static constexpr int kMaxBits = 16;
  const std::vector<unsigned>& Table(int bits) const { return tables_[size_t(bits)]; }

 private:
  std::array<std::vector<unsigned>, kMaxBits + 1> tables_;
};

const BitReversalTables& Tables() {
  static const BitReversalTables tables;
  return tables;
}

}  // namespace

unsigned ReverseBits(unsigned index, int bits) {
  unsigned reversed = 0;
  for (int i = 0; i < bits; ++i) {
    reversed = (reversed << 1) | (index & 1u);
    index >>= 1;
  }
  return reversed;
}

void HammingWindow(double* data) {
  const double step = 2.0 * std::numbers::pi / double(kSpectrumPoints - 1);
  for (int i = 0; i < kSpectrumPoints; ++i) data[i] *= 0.54 - 0.46 * std::cos(step * i);
}

void ComplexFFT(int bits, const double* re, const double* im, double* outRe, double* outIm) {
  if (bits < 1 || bits > 30) return;
  const size_t n = size_t(1) << bits;
  if (bits <= BitReversalTables::kMaxBits) {
    const std::vector<unsigned>& table = Tables().Table(bits);
    for (size_t i = 0; i < n; ++i) {
      outRe[table[i]] = re[i];
      outIm[table[i]] = im ? im[i] : 0.0;
    }
  } else {
    for (size_t i = 0; i < n; ++i) {
      const unsigned r = ReverseBits(unsigned(i), bits);
      outRe[r] = re[i];
      outIm[r] = im ? im[i] : 0.0;
    }
  }
  size_t half = 1;
  for (size_t block = 2; block <= n; block <<= 1) {
    const double delta = 2.0 * std::numbers::pi / double(block);
    const double sm2 = std::sin(-2.0 * delta), sm1 = std::sin(-delta);
    const double cm2 = std::cos(-2.0 * delta), cm1 = std::cos(-delta);
    const double w = 2.0 * cm1;
    for (size_t i = 0; i < n; i += block) {
      double ar2 = cm2, ar1 = cm1, ai2 = sm2, ai1 = sm1;
      for (size_t j = i; j < i + half; ++j) {
        const double ar0 = w * ar1 - ar2;
        ar2 = ar1;
        ar1 = ar0;
        const double ai0 = w * ai1 - ai2;
        ai2 = ai1;
        ai1 = ai0;
        const size_t k = j + half;
        const double tr = ar0 * outRe[k] - ai0 * outIm[k];
        const double ti = ar0 * outIm[k] + ai0 * outRe[k];
        outRe[k] = outRe[j] - tr;
        outIm[k] = outIm[j] - ti;
        outRe[j] += tr;
        outIm[j] += ti;
      }
    }
    half = block;
  }
}

void PowerSpectrum(const double* in, double* out) {
  constexpr int m = kPowerBins;  // complex points
  auto even = std::make_unique<double[]>(m);
  auto odd = std::make_unique<double[]>(m);
  auto zr = std::make_unique<double[]>(m);
  auto zi = std::make_unique<double[]>(m);
  for (int i = 0; i < m; ++i) {
    even[size_t(i)] = in[2 * i];
    odd[size_t(i)] = in[2 * i + 1];
  }
  ComplexFFT(NumberOfBitsNeeded(), even.get(), odd.get(), zr.get(), zi.get());

  // X(k) = E(k) + w^k O(k) with w = exp(2 pi i / 65536); the mirrored bin 32768 - k is
  // conj(E(k) - w^k O(k)). w^k advances by a rotation that keeps its error small.
  const double theta = 2.0 * std::numbers::pi / double(kSpectrumPoints);
  const double s = std::sin(0.5 * theta);
  const double wpr = -2.0 * s * s;
  const double wpi = std::sin(theta);
  double wr = 1.0, wi = 0.0;
  for (int k = 1; k < m / 2; ++k) {
    const double t = wr;
    wr += wr * wpr - wi * wpi;
    wi += wi * wpr + t * wpi;
    const double ar = zr[size_t(k)], ai = zi[size_t(k)];
    const double br = zr[size_t(m - k)], bi = zi[size_t(m - k)];
    // E = (Z[k] + conj(Z[m-k])) / 2, O = (Z[k] - conj(Z[m-k])) / 2i.
    const double er = 0.5 * (ar + br), ei = 0.5 * (ai - bi);
    const double orr = 0.5 * (ai + bi), oi = -0.5 * (ar - br);
    const double tr = wr * orr - wi * oi, ti = wr * oi + wi * orr;
    out[k] = (er + tr) * (er + tr) + (ei + ti) * (ei + ti);
    out[m - k] = (er - tr) * (er - tr) + (ei - ti) * (ei - ti);
  }
  out[m / 2] = zr[size_t(m / 2)] * zr[size_t(m / 2)] + zi[size_t(m / 2)] * zi[size_t(m / 2)];
  const double dc = zr[0] + zi[0], nyquist = zr[0] - zi[0];
  out[0] = dc * dc + nyquist * nyquist;
}

int PowerToDecibels(double power) {
  if (!(power > 0.0)) return kSpectrumFloorDb;
  const double db = std::floor(10.0 * std::log10(power));
  if (!(db > double(kSpectrumFloorDb))) return kSpectrumFloorDb;
  if (db >= 2147483647.0) return 2147483647;
  return int(db);
}

void TraceSpectrum(std::span<const double> samples, int32_t out[kSpectrumBins]) {
  std::vector<double> data(size_t(kSpectrumPoints), 0.0);
  const size_t n = std::min(samples.size(), size_t(kPowerBins));
  std::copy(samples.end() - std::ptrdiff_t(n), samples.end(), data.begin());
  HammingWindow(data.data());
  std::vector<double> power(static_cast<size_t>(kPowerBins));
  PowerSpectrum(data.data(), power.data());
  for (int j = 0; j < kSpectrumBins; ++j) out[j] = PowerToDecibels(power[size_t(2 * j)]);
}

SpectrumBinRange BinsForWindow(uint32_t groupRate, uint32_t freqMin, uint32_t freqMax) {
  const double nyquist = groupRate / 2.0;
  if (nyquist <= 0.0 || freqMin > freqMax || freqMin >= nyquist) return {};
  const double top = std::min<double>(freqMax, nyquist);
  SpectrumBinRange range;
  range.first = int(freqMin / nyquist * kSpectrumBins);
  range.last = std::clamp(int(top / nyquist * kSpectrumBins) - 1, range.first, kSpectrumBins - 1);
  return range;
}

}  // namespace scope
