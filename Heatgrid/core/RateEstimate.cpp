/*
 * Folds the counts taken from SpikeCounts into an exponentially smoothed rate per channel.
 */
#include "Heatgrid/core/RateEstimate.h"

#include <algorithm>
#include <cmath>

namespace heatgrid {

void RateEstimate::Update(SpikeCounts& counts, uint32_t intervals, double timeConstant) {
  // The negated test also refuses NaN.
  if (intervals == 0 || !(timeConstant > 0)) return;
  const double dt = kIntervalSeconds * intervals;
  const double a = std::exp(-dt / timeConstant);
  const uint32_t n = std::min<uint32_t>(counts.Size(), uint32_t(rates_.size()));
  for (uint32_t index = 0; index < n; ++index) {
    // Taken before the enabled test, so packets of a disabled channel do not pile up and make its
    // rate jump later.
    const uint32_t count = counts.Take(index);
    if (counts.Enabled(index)) rates_[index] = count * (1 - a) / dt + a * rates_[index];
  }
}

void RateEstimate::Reset() { std::fill(rates_.begin(), rates_.end(), 0.0); }

}  // namespace heatgrid
