#include "Levelgate/core/ThresholdLevels.h"

#include "instlib/qzChannels.h"
#include "instlib/qzInstance.h"
#include "instlib/qzGetters.h"
#include "instlib/qzSetters.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace levelgate {

namespace {

int32_t WithinDigitalRange(double level, const qzSCALING& scaling) {
  // Kept in range before the conversion to an integer, which would be undefined outside it.
  level = std::max(level, double(scaling.digmin));
  level = std::min(level, double(scaling.digmax));
  return int32_t(level);
}

std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

std::optional<int32_t> NoiseThreshold(double multiplier, double rms, const qzSCALING& scaling) {
  const double product = multiplier * rms;
  if (std::isnan(product)) return std::nullopt;
  return WithinDigitalRange(product, scaling);
}

std::optional<int32_t> FixedThreshold(int32_t value, const qzSCALING& scaling) {
  // 64 bits: value x digmax overflows 32 bits for large entries, as anamax / -1 can.
  if (scaling.anagain == 0) return std::nullopt;
  const int64_t q = int64_t(scaling.anamax) / scaling.anagain;
  if (q == 0) return std::nullopt;
  const int64_t level = int64_t(value) * scaling.digmax / q;
  return int32_t(std::clamp<int64_t>(level, std::min(scaling.digmin, scaling.digmax), scaling.digmax));
}

std::optional<float> ParseMultiplier(std::string_view text) {
  text = Trimmed(text);
  // A leading '+' is allowed (the number parser takes none), but only before digits.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) return std::nullopt;
  }
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max()) return std::nullopt;
  return float(value);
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
