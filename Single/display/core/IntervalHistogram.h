#pragma once
// The counting behind the inter-spike-interval histogram: a ring of the newest 1000
// intervals between a unit's spikes (in time-stamp ticks) and 25 bins of a chosen width
// counting the newest N of them.

#include <array>
#include <cstddef>
#include <cstdint>

namespace display {

class IntervalHistogram {
 public:
  static constexpr int kBins = 25;
  static constexpr int kRingSize = 1000;
  // Ticks per millisecond at the sampling clock, times the multiplier.
  static constexpr uint64_t kTicksPerMs = 30;
  // The multiplier while several instruments run together: their time stamps count finer.
  static constexpr uint64_t kMultiInstrumentTicks = 33000;

  explicit IntervalHistogram(uint64_t tickMultiplier = 1) : multiplier_(tickMultiplier ? tickMultiplier : 1) {}

  // Counts the interval since the previous spike, when there is one and time went forward.
  // -> the bins whose count changed (bit i for bin i).
  uint32_t AddSpike(uint64_t time);
  // Both rebuild the bins from the ring. The width is kept at 1 ms or more and N within
  // 1 to 1000.
  void SetBinWidth(int milliseconds);
  void SetHistoryLength(int intervals);
  // Forgets every interval and the last spike.
  void Reset();
  // Empties the bins; the ring stays.
  void ZeroBins();

  // The bin of an interval, or -1 when it lies beyond the last bin.
  int BinOf(uint64_t ticks) const;
  int Count(int bin) const { return bin >= 0 && bin < kBins ? counts_[size_t(bin)] : 0; }
  int Total() const;
  int BinWidth() const { return binWidth_; }
  int HistoryLength() const { return history_; }
  int RingCount() const { return ringCount_; }

 private:
  void Rebuild();

  uint64_t multiplier_;
  int binWidth_ = 1;
  int history_ = 500;
  int ringIndex_ = 0;
  int ringCount_ = 0;
  uint64_t lastTime_ = 0;
  bool firstSpike_ = true;
  std::array<uint64_t, kRingSize> ring_{};
  std::array<int, kBins> counts_{};
};

}  // namespace display
