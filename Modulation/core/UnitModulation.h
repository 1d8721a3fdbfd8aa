#pragma once
// CUnitModulation: how the firing rate of one unit of one channel varies. The unit
// counts its spikes per slot in a ring of four slots; at every slot boundary its rate
// over the last four slots goes into a histogram of rate bins between the low and the
// high frequency. The modulation index is the variance of the bin index.

#include <array>
#include <cstdint>
#include <optional>

namespace modulation {

constexpr uint32_t kHistogramSize = 500;
constexpr int kRingSlots = 4;

// Spikes per second of `spikes` counted over four slots of `slotMs` each.
double RateOfSlots(uint32_t spikes, int slotMs);

// The bin of a rate in n bins between low and high Hz: (rate - low) / (high - low) x n,
// truncated; a rate equal to high lands in the last bin. None outside the range, for an
// empty range or for no bins.
std::optional<uint32_t> RateBin(double rate, uint32_t lowHz, uint32_t highHz, uint32_t bins);

class CUnitModulation {
 public:
  // The bin count is held to 2..500.
  CUnitModulation(uint16_t channel, uint8_t unit, uint32_t binCount);

  // Sorts the rate over the ring's four slots into the histogram.
  void AddRateSample(int slotMs, uint32_t lowHz, uint32_t highHz);
  // Recomputes the index from the histogram and returns it; with fewer than two samples
  // it returns 0 and keeps the stored index.
  double ComputeIndex();
  uint32_t SampleCount() const;
  void ClearHistogram() { histogram.fill(0); }
  void ClearRing() { ring.fill(0); }

  uint32_t binCount;
  std::array<uint32_t, kHistogramSize> histogram{};
  uint16_t channel;  // system-wide, 1-based
  uint8_t unit;      // 0 unclassified, 1..5 sorted
  std::array<uint32_t, kRingSlots> ring{};
  double index = 0;
};

}  // namespace modulation
