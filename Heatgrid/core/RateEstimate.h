#pragma once
// The smoothed spike rate of every channel, in spikes per second, owned by the window.
// Each update takes the packets counted since the last one: over an interval of dt
// seconds, a = exp(-dt / time constant) and rate = count x (1 - a) / dt + a x rate. An
// interval is ten heartbeats (0.1 s); when the window takes several at once, dt covers
// them all, so a busy window never scales a rate wrongly.

#include "Heatgrid/core/SpikeCounts.h"

#include <cstdint>
#include <vector>

namespace heatgrid {

constexpr double kIntervalSeconds = 0.1;
constexpr uint32_t kHeartbeatsPerInterval = 10;

class RateEstimate {
 public:
  explicit RateEstimate(uint32_t channels) : rates_(channels, 0.0) {}

  // Takes every count (enabled or not); enabled channels move towards their new rate,
  // the others keep theirs. Nothing for 0 intervals or a time constant that is not
  // positive.
  void Update(SpikeCounts& counts, uint32_t intervals, double timeConstant);
  // Every rate back to 0.
  void Reset();

  const std::vector<double>& Rates() const { return rates_; }

 private:
  std::vector<double> rates_;
};

}  // namespace heatgrid
