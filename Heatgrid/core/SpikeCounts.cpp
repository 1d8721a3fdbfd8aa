/*
 * Passes packet counts, flags and elapsed intervals between two threads without a lock. Taking
 * swaps in 0 in one atomic step, so a packet counted at that moment lands in either this take or
 * the next.
 */
#include "Heatgrid/core/SpikeCounts.h"

namespace heatgrid {

SpikeCounts::SpikeCounts(uint32_t channels)
    : size_(channels),
      counts_(std::make_unique<std::atomic<uint32_t>[]>(channels)),
      enabled_(std::make_unique<std::atomic<bool>[]>(channels)) {
  for (uint32_t i = 0; i < size_; ++i) {
    counts_[i].store(0, std::memory_order_relaxed);
    enabled_[i].store(false, std::memory_order_relaxed);
  }
}

void SpikeCounts::Count(uint32_t channel) {
  // Relaxed order is enough because no other data depends on a counter.
  if (channel >= 1 && channel <= size_) counts_[channel - 1].fetch_add(1, std::memory_order_relaxed);
}

uint32_t SpikeCounts::Take(uint32_t index) {
  return index < size_ ? counts_[index].exchange(0, std::memory_order_relaxed) : 0;
}

// Flags and pending intervals stay as they are.
void SpikeCounts::ClearAll() {
  for (uint32_t i = 0; i < size_; ++i) counts_[i].store(0, std::memory_order_relaxed);
}

void SpikeCounts::SetEnabled(uint32_t channel, bool enabled) {
  if (channel >= 1 && channel <= size_) enabled_[channel - 1].store(enabled, std::memory_order_relaxed);
}

bool SpikeCounts::Enabled(uint32_t index) const {
  return index < size_ && enabled_[index].load(std::memory_order_relaxed);
}

// Only the step from 0 to 1 gives true: three intervals without a take cause one wake, and
// TakeIntervals then returns 3.
bool SpikeCounts::IntervalPassed() { return intervals_.fetch_add(1, std::memory_order_acq_rel) == 0; }

uint32_t SpikeCounts::TakeIntervals() { return intervals_.exchange(0, std::memory_order_acq_rel); }

}  // namespace heatgrid
