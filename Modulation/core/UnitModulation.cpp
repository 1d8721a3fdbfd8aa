/*
 * Turns the ring's spike counts into a rate, the rate into a histogram bin, and the histogram into
 * the variance of the bin index. Sampling only adds to the histogram; the stored index stays as it
 * is until ComputeIndex runs.
 */
#include "Modulation/core/UnitModulation.h"

#include <algorithm>
#include <numeric>

namespace modulation {

double RateOfSlots(uint32_t spikes, int slotMs) {
  return slotMs > 0 ? double(spikes) * 1000.0 / (double(kRingSlots) * slotMs) : 0.0;
}

std::optional<uint32_t> RateBin(double rate, uint32_t lowHz, uint32_t highHz, uint32_t bins) {
  // The range test is negated so that a NaN rate, which fails both comparisons, is refused too.
  if (bins == 0 || highHz <= lowHz || !(rate >= lowHz && rate <= highHz)) return std::nullopt;
  const double bin = (rate - lowHz) / double(highHz - lowHz) * bins;
  return std::min(uint32_t(bin), bins - 1);
}

CUnitModulation::CUnitModulation(uint16_t channel, uint8_t unit, uint32_t binCount)
    : binCount(std::clamp<uint32_t>(binCount, 2, kHistogramSize)), channel(channel), unit(unit) {}

void CUnitModulation::AddRateSample(int slotMs, uint32_t lowHz, uint32_t highHz) {
  const uint32_t spikes = std::accumulate(ring.begin(), ring.end(), 0u);
  if (const auto bin = RateBin(RateOfSlots(spikes, slotMs), lowHz, highHz, binCount)) ++histogram[*bin];
}

uint32_t CUnitModulation::SampleCount() const { return std::accumulate(histogram.begin(), histogram.end(), 0u); }

double CUnitModulation::ComputeIndex() {
  double samples = 0, weighted = 0;
  for (uint32_t i = 0; i < kHistogramSize; ++i) {
    samples += histogram[i];
    weighted += double(i) * histogram[i];
  }
  if (samples < 2) return 0;
  const double mean = weighted / samples;
  double squares = 0;
  for (uint32_t i = 0; i < kHistogramSize; ++i) squares += (mean - i) * (mean - i) * histogram[i];
  // Divides by n - 1: two samples in bin 0 and two in bin 2 have mean 1 and squares 4, giving 4 /
  // 3.
  index = squares / (samples - 1);
  return index;
}

}  // namespace modulation
