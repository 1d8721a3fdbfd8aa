#include "Oscilloscope/engine/Spectrum.h"

#include <algorithm>
#include <array>
#include <cmath>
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

// The twiddle factors w(m) = exp(i m delta), m = 0 .. half - 1, of a block size from the
// recurrence a(m) = 2 cos(delta) a(m-1) - a(m-2). They are the same for every block of
// that size, so each stage computes them once.
void StageTwiddles(size_t block, double* wr, double* wi) {
  const double delta = 2.0 * std::numbers::pi / double(block);
  const double w = 2.0 * std::cos(-delta);
  double ar2 = std::cos(-2.0 * delta), ar1 = std::cos(-delta);
  double ai2 = std::sin(-2.0 * delta), ai1 = std::sin(-delta);
  for (size_t m = 0; m < block / 2; ++m) {
    wr[m] = w * ar1 - ar2;
    ar2 = ar1;
    ar1 = wr[m];
    wi[m] = w * ai1 - ai2;
    ai2 = ai1;
    ai1 = wi[m];
  }
}

// The radix-2 stages from `firstBlock` on over a bit-reversed copy, in place.
void Butterflies(size_t n, double* outRe, double* outIm, size_t firstBlock = 2) {
  thread_local std::vector<double> twiddleRe, twiddleIm;
  if (twiddleRe.size() < n / 2) {
    twiddleRe.resize(n / 2);
    twiddleIm.resize(n / 2);
  }
  double* wr = twiddleRe.data();
  double* wi = twiddleIm.data();
  for (size_t block = firstBlock; block <= n; block <<= 1) {
    const size_t half = block / 2;
    StageTwiddles(block, wr, wi);
    for (size_t i = 0; i < n; i += block) {
      double* __restrict re0 = outRe + i;
      double* __restrict im0 = outIm + i;
      double* __restrict re1 = re0 + half;
      double* __restrict im1 = im0 + half;
      for (size_t m = 0; m < half; ++m) {
        const double tr = wr[m] * re1[m] - wi[m] * im1[m];
        const double ti = wr[m] * im1[m] + wi[m] * re1[m];
        re1[m] = re0[m] - tr;
        im1[m] = im0[m] - ti;
        re0[m] += tr;
        im0[m] += ti;
      }
    }
  }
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
  // The window's coefficients, computed once.
  static const std::vector<double> window = [] {
    std::vector<double> w(kSpectrumPoints);
    const double step = 2.0 * std::numbers::pi / double(kSpectrumPoints - 1);
    for (int i = 0; i < kSpectrumPoints; ++i) w[size_t(i)] = 0.54 - 0.46 * std::cos(step * i);
    return w;
  }();
  for (int i = 0; i < kSpectrumPoints; ++i) data[i] *= window[size_t(i)];
}

void ComplexFFT(int bits, const double* re, const double* im, double* outRe, double* outIm) {
  if (bits < 1 || bits > 30) return;
  const size_t n = size_t(1) << bits;
  if (bits <= BitReversalTables::kMaxBits) {
    // The permutation is its own inverse: gathering into consecutive slots is the same
    // copy as scattering, without the cache conflicts of scattered stores.
    const std::vector<unsigned>& table = Tables().Table(bits);
    for (size_t i = 0; i < n; ++i) {
      outRe[i] = re[table[i]];
      outIm[i] = im ? im[table[i]] : 0.0;
    }
  } else {
    for (size_t i = 0; i < n; ++i) {
      const unsigned r = ReverseBits(unsigned(i), bits);
      outRe[r] = re[i];
      outIm[r] = im ? im[i] : 0.0;
    }
  }
  Butterflies(n, outRe, outIm);
}

void PowerSpectrum(const double* in, double* out) {
  constexpr int m = kPowerBins;  // complex points
  // The work arrays of one thread, kept between calls: a fresh half megabyte per
  // spectrum costs more in page faults than the transform itself.
  thread_local std::vector<double> work(size_t(2) * m);
  double* zr = work.data();
  double* zi = zr + m;
  // z[j] = in[2j] + i in[2j + 1], copied straight into bit-reversed order (both halves of
  // a pair come from one cache line) and put through the first stage on the way.
  const std::vector<unsigned>& table = Tables().Table(NumberOfBitsNeeded());
  double w0r, w0i;
  StageTwiddles(2, &w0r, &w0i);
  for (int j = 0; j < m; j += 2) {
    const double* a = in + 2 * size_t(table[size_t(j)]);
    const double* b = in + 2 * size_t(table[size_t(j + 1)]);
    const double tr = w0r * b[0] - w0i * b[1];
    const double ti = w0r * b[1] + w0i * b[0];
    zr[j + 1] = a[0] - tr;
    zi[j + 1] = a[1] - ti;
    zr[j] = a[0] + tr;
    zi[j] = a[1] + ti;
  }
  Butterflies(size_t(m), zr, zi, 4);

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
