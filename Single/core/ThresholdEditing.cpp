#include "Single/core/ThresholdEditing.h"

#include <algorithm>
#include <cstdlib>

namespace single {

std::optional<int32_t> TypedThresholdLevel(const std::string& text, int32_t spikeRange,
                                           const display::ChannelScaling& scaling) {
  if (!scaling.Converts()) return std::nullopt;
  const int64_t limit = std::abs(int64_t(scaling.Physical(spikeRange)));
  const long long typed = std::strtoll(text.c_str(), nullptr, 10);
  const int32_t value = int32_t(std::clamp<long long>(typed, -limit, limit));
  return scaling.Digital(value);
}

std::optional<int32_t> SliderThresholdLevel(int position, const display::ChannelScaling& scaling) {
  if (!scaling.Converts()) return std::nullopt;
  return -scaling.Digital(position);
}

int32_t RmsThresholdLevel(double rms, float factor, const display::ChannelScaling& scaling) {
  const float level = float(rms) * factor;
  const float held = std::min(float(scaling.digitalMax), std::max(float(scaling.digitalMin), level));
  return int32_t(held);
}

float ParseFactor(const std::string& text) { return float(std::atof(text.c_str())); }

}  // namespace single
