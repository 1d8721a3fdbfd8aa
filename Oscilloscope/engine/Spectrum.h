#pragma once
// The frequency-mode spectrum: a Hamming window over 65,536 points, the 65,536-point
// real power spectrum computed as one 32,768-point complex radix-2 transform and a split,
// and the decibel values a trace shows. Double precision throughout, no normalisation.

#include <cstdint>
#include <span>

namespace scope {

constexpr int kSpectrumPoints = 65536;
constexpr int kPowerBins = kSpectrumPoints / 2;
// Decibel values shown per trace: every second power value, 0 Hz to the Nyquist frequency.
constexpr int kSpectrumBins = kPowerBins / 2;
// A power of 0 (or anything this small) shows as this decibel value, never minus infinity.
constexpr int kSpectrumFloorDb = -999;

unsigned ReverseBits(unsigned index, int bits);
constexpr int NumberOfBitsNeeded() { return 15; }
void HammingWindow(double* data);  // kSpectrumPoints values, in place
// Radix-2 transform of 2^bits points (bits 1 to 30): out(k) = sum in(n) exp(2 pi i k n / N).
// A null `im` counts as zeros.
void ComplexFFT(int bits, const double* re, const double* im, double* outRe, double* outIm);
// out[k] = |X(k)|^2 for k = 1 .. 32767 of the real input's transform; out[0] holds the
// DC and Nyquist powers added.
void PowerSpectrum(const double* in, double* out);
// floor(10 log10(power)), at least kSpectrumFloorDb.
int PowerToDecibels(double power);

// One trace's spectrum: its newest samples (at most 32,768, already in display units) in
// the first half of a zero-filled 65,536-point array, windowed, transformed, and every
// second power value in decibels.
void TraceSpectrum(std::span<const double> samples, int32_t out[kSpectrumBins]);

// The decibel bins a frequency window covers for a trace sampled at `groupRate`:
// [first, last], with the window's top cut at the Nyquist frequency. Empty (first > last)
// when the window lies above the Nyquist frequency or the rate is 0.
struct SpectrumBinRange {
  int first = 0;
  int last = -1;
};
SpectrumBinRange BinsForWindow(uint32_t groupRate, uint32_t freqMin, uint32_t freqMax);

}  // namespace scope
