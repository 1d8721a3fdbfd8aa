/*
 * Checks the spectrum code stage by stage, from bit reversal and the complex transform through the
 * real-input power spectrum to whole decibels and the bins a frequency window covers. Expected
 * values come from closed forms or from a direct sum over the definition, so they don't depend on
 * the fast transform. The power tests share one layout: bin 0 holds the DC and Nyquist powers
 * added together, and the other bins hold one frequency each.
 */
#include "Oscilloscope/engine/Spectrum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

namespace scope {
namespace {

// PowerSpectrum receives bare pointers and no lengths, so the output is sized here and each test
// passes kSpectrumPoints samples.
std::vector<double> Power(const std::vector<double>& in) {
  std::vector<double> out(kPowerBins);
  PowerSpectrum(in.data(), out.data());
  return out;
}

// |X(k)|^2 straight from the definition.
double DirectPower(const std::vector<double>& in, int k) {
  double re = 0.0, im = 0.0;
  for (size_t n = 0; n < in.size(); ++n) {
    // Reducing k * n modulo the length in 64-bit integers keeps the angle within one turn, so
    // large products cost the sine and cosine no precision.
    const double angle = 2.0 * std::numbers::pi * double((uint64_t(k) * n) % in.size()) / double(in.size());
    re += in[n] * std::cos(angle);
    im += in[n] * std::sin(angle);
  }
  return re * re + im * im;
}

TEST(Spectrum, ReverseBits) {
  EXPECT_EQ(ReverseBits(1, 15), 16384u);
  // 6 is 110 in three bits, which reads 011, or 3, backwards; a width of zero or less gives 0.
  EXPECT_EQ(ReverseBits(6, 3), 3u);
  EXPECT_EQ(ReverseBits(12345, 0), 0u);
  EXPECT_EQ(ReverseBits(5, -2), 0u);
  EXPECT_EQ(ReverseBits(0xFFFF, 16), 0xFFFFu);
  EXPECT_EQ(NumberOfBitsNeeded(), 15);
}

TEST(Spectrum, ComplexTransformOfAShiftedImpulseIsARotation) {
  const int bits = 4, n = 16;
  std::vector<double> re(n, 0.0), outRe(n), outIm(n);
  re[1] = 1.0;
  ComplexFFT(bits, re.data(), nullptr, outRe.data(), outIm.data());
  for (int k = 0; k < n; ++k) {
    // Sample 1 alone gives cos + i sin, which pins the transform to the positive exponent; the
    // null imaginary input counts as zeros.
    EXPECT_NEAR(outRe[k], std::cos(2 * std::numbers::pi * k / n), 1e-12) << k;
    EXPECT_NEAR(outIm[k], std::sin(2 * std::numbers::pi * k / n), 1e-12) << k;
  }
}

TEST(Spectrum, AnImpulseHasAFlatSpectrumWithDcAndNyquistAdded) {
  std::vector<double> in(kSpectrumPoints, 0.0);
  in[0] = 1.0;
  const auto out = Power(in);
  // An impulse has power 1 at DC and 1 at Nyquist, and both land in bin 0.
  EXPECT_DOUBLE_EQ(out[0], 2.0);
  for (int k = 1; k < kPowerBins; ++k) ASSERT_NEAR(out[k], 1.0, 1e-9) << k;
}

TEST(Spectrum, ACosineLandsInItsBinAndAConstantInBinZero) {
  for (const auto& [k0, amplitude] : {std::pair{1, 1.0}, std::pair{1000, 2.5}, std::pair{16384, 1.0},
                                     std::pair{32767, 0.5}}) {
    std::vector<double> in(kSpectrumPoints);
    for (int n = 0; n < kSpectrumPoints; ++n)
      in[n] = amplitude * std::cos(2.0 * std::numbers::pi * double((int64_t(k0) * n) % kSpectrumPoints) /
                                   kSpectrumPoints);
    const auto out = Power(in);
    // A real cosine splits evenly between bins k and N - k, so its magnitude is N / 2 times the
    // amplitude: 2.5 gives 81920 before squaring.
    const double peak = std::pow(32768.0 * amplitude, 2);
    EXPECT_NEAR(out[k0], peak, peak * 1e-9) << k0;
    for (int k = 0; k < kPowerBins; ++k) {
      if (k == k0) continue;
      ASSERT_LT(out[k], peak * 1e-12) << "bin " << k << " of cosine at " << k0;
    }
  }
  std::vector<double> constant(kSpectrumPoints, 0.25);
  const auto out = Power(constant);
  // A constant has no mirror bin to share with, so the full N counts: 65536 x 0.25 = 16384,
  // squared.
  EXPECT_NEAR(out[0], std::pow(65536.0 * 0.25, 2), 1e-3);
  EXPECT_LT(*std::max_element(out.begin() + 1, out.end()), 1e-12 * out[0]);
}

TEST(Spectrum, MatchesTheDirectTransformOfNoise) {
  std::mt19937 random(7);
  std::normal_distribution<double> noise(0.0, 100.0);
  std::vector<double> in(kSpectrumPoints);
  for (double& v : in) v = noise(random);
  const auto out = Power(in);
  // Each direct sum runs over all the samples, so only a few bins are compared: both ends, the
  // middle with its neighbours, and some between.
  for (int k : {1, 2, 3, 17, 1000, 16383, 16384, 16385, 20000, 32767}) {
    const double expected = DirectPower(in, k);
    EXPECT_NEAR(out[k], expected, expected * 1e-8) << k;
  }
  EXPECT_NEAR(out[0], DirectPower(in, 0) + DirectPower(in, kPowerBins), out[0] * 1e-8);
}

TEST(Spectrum, DecibelsHaveAFloorInsteadOfMinusInfinity) {
  struct Case { double power; int db; };
  // Decibels round down, not toward zero: 0.5 is -3.01 dB and becomes -4. 1e-300 would be -3000 dB
  // and stops at the floor, as NaN does, while infinity saturates at the largest int32.
  for (const Case c : {Case{0.0, kSpectrumFloorDb}, Case{-1.0, kSpectrumFloorDb},
                       Case{std::numeric_limits<double>::quiet_NaN(), kSpectrumFloorDb},
                       Case{1e-300, kSpectrumFloorDb}, Case{std::numeric_limits<double>::denorm_min(), kSpectrumFloorDb},
                       Case{1.0, 0}, Case{10.0, 10}, Case{9.99, 9}, Case{0.5, -4}, Case{1e10, 100},
                       Case{std::numeric_limits<double>::infinity(), 2147483647}}) {
    EXPECT_EQ(PowerToDecibels(c.power), c.db) << c.power;
  }
}

TEST(Spectrum, TraceSpectrumPeaksAtTheSineAndSilenceShowsTheFloor) {
  // 32,768 samples of a 1500 Hz sine at 30 kS/s: bin 1500 / 15000 x 16384 = 1638.4.
  std::vector<double> samples(32768);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = 100.0 * std::sin(2.0 * std::numbers::pi * 1500.0 * i / 30000.0);
  std::vector<int32_t> db(kSpectrumBins);
  TraceSpectrum(samples, db.data());
  const auto peak = std::max_element(db.begin(), db.end()) - db.begin();
  // The sine falls between two bins, so either neighbour may be the peak.
  EXPECT_GE(peak, 1638);
  EXPECT_LE(peak, 1639);
  EXPECT_GT(db[size_t(peak)], db[100] + 60);

  std::vector<double> silence(32768, 0.0);
  // Reusing db means a sine value left unwritten would fail the floor check.
  TraceSpectrum(silence, db.data());
  EXPECT_TRUE(std::all_of(db.begin(), db.end(), [](int32_t v) { return v == kSpectrumFloorDb; }));
}

TEST(Spectrum, FrequencyWindowsMapOntoBinsUpToTheNyquistFrequency) {
  struct Case { uint32_t rate, fmin, fmax; int first, last; };
  // Bins split 0 to Nyquist into 16384 parts and the upper limit is exclusive: at 500 S/s, 1 Hz is
  // 1 / 250 x 16384 = 65.5, so the last bin is 64. Limits above Nyquist are clamped to it; an
  // empty window or a zero rate gives 0 to -1, which a first-to-last loop skips.
  for (const Case c : {Case{2000, 0, 15000, 0, 16383}, Case{2000, 0, 500, 0, 8191}, Case{30000, 0, 15000, 0, 16383},
                       Case{30000, 7500, 15000, 8192, 16383}, Case{500, 0, 1, 0, 64},
                       Case{2000, 1000, 15000, 0, -1}, Case{0, 0, 100, 0, -1}, Case{2000, 600, 500, 0, -1}}) {
    const SpectrumBinRange r = BinsForWindow(c.rate, c.fmin, c.fmax);
    EXPECT_EQ(r.first, c.first) << c.rate << " " << c.fmin << " " << c.fmax;
    EXPECT_EQ(r.last, c.last) << c.rate << " " << c.fmin << " " << c.fmax;
  }
}

}  // namespace
}  // namespace scope
