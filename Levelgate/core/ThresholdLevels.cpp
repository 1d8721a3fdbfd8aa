/*
 * Computes spike thresholds in a channel's digital units and sends the fixed ones. NoiseThreshold
 * and FixedThreshold only calculate from a qzSCALING and return nothing when no level can be had.
 * SetFixedThresholds walks the channels and passes over those that are no analog input, whose
 * scaling cannot be read or that yield no level.
 */
#include "Levelgate/core/ThresholdLevels.h"

#include "instlib/qzChannels.h"
#include "instlib/qzInstance.h"
#include "instlib/qzGetters.h"
#include "instlib/qzSetters.h"

#include <algorithm>
#include <cmath>

namespace levelgate {

namespace {

int32_t WithinDigitalRange(double level, const qzSCALING& scaling) {
  // Kept in range before the conversion to an integer, which would be undefined outside it.
  level = std::max(level, double(scaling.digmin));
  level = std::min(level, double(scaling.digmax));
  return int32_t(level);
}

}  // namespace

std::optional<int32_t> NoiseThreshold(double multiplier, double rms, const qzSCALING& scaling) {
  const double product = multiplier * rms;
  // An infinite product passes on to be clamped; infinity x 0 ends here.
  if (std::isnan(product)) return std::nullopt;
  return WithinDigitalRange(product, scaling);
}

std::optional<int32_t> FixedThreshold(int32_t value, const qzSCALING& scaling) {
  // 64 bits: value x digmax overflows 32 bits for large entries, as anamax / -1 can.
  if (scaling.anagain == 0) return std::nullopt;
  const int64_t q = int64_t(scaling.anamax) / scaling.anagain;
  if (q == 0) return std::nullopt;
  // Multiplying first keeps precision: -65 x 32767 / 8191 gives -260, whereas 32767 / 8191 alone
  // would already be cut to 4.
  const int64_t level = int64_t(value) * scaling.digmax / q;
  // std::clamp requires a lower bound that does not exceed the upper one.
  return int32_t(std::clamp<int64_t>(level, std::min(scaling.digmin, scaling.digmax), scaling.digmax));
}

bool IsAnalogInput(uint32_t channel) {
  uint32_t caps = 0;
  return qzGetChanCaps(channel, &caps) == qzRESULT_OK && (caps & qzCHAN_AINP);
}

void SetFixedThresholds(int32_t value) {
  for (uint32_t channel = 1; channel <= qzGetTotalChanCount(); ++channel) {
    if (!IsAnalogInput(channel)) continue;
    qzSCALING scaling{};
    if (qzGetAinpScaling(channel, &scaling) != qzRESULT_OK) continue;
    if (const std::optional<int32_t> level = FixedThreshold(value, scaling)) qzSetAinpSpikeThreshold(channel, *level);
  }
}

}  // namespace levelgate
