#pragma once
// The open column's sample extremes per channel (index channel - 1), kept side by side
// while group packets arrive and folded into the channels' rows when the column closes.
// A channel with no sample yet holds the empty range (minimum above maximum), so a sample
// is taken with a plain min and max and a run of neighbouring channels' samples is taken
// several at a time.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace raster {

class OpenExtremes {
 public:
  // `channels` channels, none with a sample.
  void Assign(size_t channels);
  // Takes `count` samples (little-endian int16, any alignment) of the channels from
  // `first` on, each also becoming its channel's newest sample.
  void Take(const uint8_t* samples, uint32_t first, uint32_t count, int16_t* newest);
  bool Pending(uint32_t index) const { return min_[index] <= max_[index]; }
  int16_t Min(uint32_t index) const { return min_[index]; }
  int16_t Max(uint32_t index) const { return max_[index]; }
  void Clear(uint32_t index) {
    min_[index] = std::numeric_limits<int16_t>::max();
    max_[index] = std::numeric_limits<int16_t>::min();
  }
  size_t Size() const { return min_.size(); }

 private:
  std::vector<int16_t> min_, max_;
};

}  // namespace raster
