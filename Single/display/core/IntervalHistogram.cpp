/*
 * Counts the newest history_ intervals between spikes into bins of equal width. AddSpike works
 * step by step: it stores the interval in a ring, counts it and takes out the one leaving the
 * window. A new width or window length makes Rebuild recount from the ring instead.
 */
#include "Single/display/core/IntervalHistogram.h"

#include <algorithm>
#include <numeric>

namespace display {

int IntervalHistogram::BinOf(uint64_t ticks) const {
  // With width 2 and multiplier 1 a bin spans 60 ticks, so 125 ticks fall into bin 2.
  const uint64_t bin = ticks / (uint64_t(binWidth_) * kTicksPerMs * multiplier_);
  return bin < uint64_t(kBins) ? int(bin) : -1;
}

uint32_t IntervalHistogram::AddSpike(uint64_t time) {
  uint32_t changed = 0;
  const bool interval = !firstSpike_ && time > lastTime_;
  firstSpike_ = false;
  const uint64_t ticks = time - lastTime_;
  // Moves even when time stood still or ran back, so the next interval is measured from this
  // spike.
  lastTime_ = time;
  // Only a new interval moves the window; it takes the place of the oldest counted one
  // (read before the ring may overwrite it, so a window of the whole ring moves too).
  if (!interval) return changed;
  const int newest = (ringIndex_ + 1) % kRingSize;
  // With history 500 and newest 600, slot 100 leaves and slots 101 to 600 stay.
  const int leavingBin = ringCount_ >= history_ ? BinOf(ring_[size_t((newest - history_ + kRingSize) % kRingSize)]) : -1;
  ringIndex_ = newest;
  ring_[size_t(newest)] = ticks;
  ringCount_ = std::min(ringCount_ + 1, kRingSize);
  if (const int bin = BinOf(ticks); bin >= 0) {
    ++counts_[size_t(bin)];
    changed |= 1u << bin;
  }
  // The count can already be 0 after ZeroBins, which leaves the ring filled.
  if (leavingBin >= 0 && counts_[size_t(leavingBin)] > 0) {
    --counts_[size_t(leavingBin)];
    changed |= 1u << leavingBin;
  }
  return changed;
}

void IntervalHistogram::SetBinWidth(int milliseconds) {
  binWidth_ = std::max(1, milliseconds);
  Rebuild();
}

void IntervalHistogram::SetHistoryLength(int intervals) {
  history_ = std::clamp(intervals, 1, kRingSize);
  Rebuild();
}

void IntervalHistogram::Reset() {
  ring_.fill(0);
  ringIndex_ = ringCount_ = 0;
  lastTime_ = 0;
  firstSpike_ = true;
  ZeroBins();
}

void IntervalHistogram::ZeroBins() { counts_.fill(0); }

int IntervalHistogram::Total() const { return std::accumulate(counts_.begin(), counts_.end(), 0); }

void IntervalHistogram::Rebuild() {
  ZeroBins();
  for (int i = 0; i < history_ && i < ringCount_; ++i) {
    const int bin = BinOf(ring_[size_t((ringIndex_ - i + kRingSize) % kRingSize)]);
    if (bin >= 0) ++counts_[size_t(bin)];
  }
}

}  // namespace display
