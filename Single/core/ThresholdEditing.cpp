/*
 * Turns typed text, a slider position or a noise estimate into a threshold level in digital units.
 * Typed input passes through TypedWholeNumber first and then TypedThresholdLevel, which limits it
 * before converting.
 */
#include "Single/core/ThresholdEditing.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <limits>

namespace single {

std::optional<int64_t> TypedWholeNumber(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return std::nullopt;
  text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
  // A leading '+' is allowed (the number parser takes none), but only before a digit.
  if (text.size() > 1 && text.front() == '+' && text[1] >= '0' && text[1] <= '9') text.remove_prefix(1);
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Rejects trailing characters and a lone "-". A number too large still passes, because the
  // parser moves past all its digits before reporting the range error.
  if (end != text.data() + text.size()) return std::nullopt;
  if (error == std::errc::result_out_of_range)
    return text.front() == '-' ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  if (error != std::errc()) return std::nullopt;
  return value;
}

std::optional<int32_t> TypedThresholdLevel(int64_t typed, int32_t spikeRange, const display::ChannelScaling& scaling) {
  if (!scaling.Converts()) return std::nullopt;
  // Without abs a negative range would turn the clamp's bounds around. With a limit of 500, a
  // typed -900 becomes -500.
  const int64_t limit = std::abs(int64_t(scaling.Physical(spikeRange)));
  const int32_t value = int32_t(std::clamp<int64_t>(typed, -limit, limit));
  return scaling.Digital(value);
}

std::optional<int32_t> SliderThresholdLevel(int position, const display::ChannelScaling& scaling) {
  if (!scaling.Converts()) return std::nullopt;
  return -scaling.Digital(position);
}

int32_t RmsThresholdLevel(double rms, float factor, const display::ChannelScaling& scaling) {
  const float level = float(rms) * factor;
  // Held before the cast, since converting a float outside the int32_t range is undefined.
  const float held = std::min(float(scaling.digitalMax), std::max(float(scaling.digitalMin), level));
  return int32_t(held);
}

}  // namespace single
