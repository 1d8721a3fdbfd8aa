#pragma once
// What the rate thread and the window share, and nothing else: per channel the packets
// counted since the last update and whether spike extraction is on, and the number of
// update intervals (ten heartbeats each) that have passed. Every entry is an atomic, so
// the rate thread counts while the window reads and clears; no count is ever lost.

#include <atomic>
#include <cstdint>
#include <memory>

namespace heatgrid {

class SpikeCounts {
 public:
  // `channels`: N, the status buffer's total channel count; index = channel - 1.
  explicit SpikeCounts(uint32_t channels);

  uint32_t Size() const { return size_; }

  // Rate thread: one more packet of `channel` (1..N; others are ignored).
  void Count(uint32_t channel);
  // Window: the count of `index` since the last take, which starts a new one.
  uint32_t Take(uint32_t index);
  // Window: every count back to 0 (a new layout starts afresh).
  void ClearAll();

  void SetEnabled(uint32_t channel, bool enabled);  // 1..N
  bool Enabled(uint32_t index) const;               // 0..N-1

  // Rate thread: another update interval has passed. True when the window should be
  // woken (no earlier wake is waiting to be taken).
  bool IntervalPassed();
  // Window: the intervals passed since the last take (0 when an earlier wake took them).
  uint32_t TakeIntervals();

 private:
  uint32_t size_;
  std::unique_ptr<std::atomic<uint32_t>[]> counts_;
  std::unique_ptr<std::atomic<bool>[]> enabled_;
  std::atomic<uint32_t> intervals_{0};
};

}  // namespace heatgrid
