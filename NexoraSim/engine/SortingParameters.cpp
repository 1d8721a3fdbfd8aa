/*
 * Turns the settings' texts into numbers and replaces unusable ones field by field, so one bad
 * value does not discard the other three.
 */
#include "NexoraSim/engine/SortingParameters.h"

#include <cmath>
#include <cstdlib>

namespace nexora {

namespace {

// The comparison alone already rejects NaN; the finite test is there for positive infinity.
bool UsableFactor(float f) { return std::isfinite(f) && f > 0.0f; }

}  // namespace

// The fallback's own values are not checked, so it must be within range itself.
SortingParameters ClampSortingParameters(SortingParameters values, const SortingParameters& fallback) {
  if (values.groups < 1 || values.groups > 5) values.groups = fallback.groups;
  if (values.minGroupSize < 1 || values.minGroupSize > 0x7FFFFFFFu) values.minGroupSize = fallback.minGroupSize;
  if (!UsableFactor(values.mergeFactor)) values.mergeFactor = fallback.mergeFactor;
  if (!UsableFactor(values.outlierFactor)) values.outlierFactor = fallback.outlierFactor;
  return values;
}

SortingParameters ParseSortingParameters(const SortingParameterTexts& texts) {
  // "-1" must not become a huge count: read as signed and refuse anything below 1.
  const auto count = [](const std::string& text) -> uint32_t {
    const long value = std::strtol(text.c_str(), nullptr, 10);
    // 0 marks an unusable count, which the clamp then replaces: a group size of "-1" becomes 0 and
    // ends as 20.
    return value < 1 || value > 0x7FFFFFFF ? 0u : static_cast<uint32_t>(value);
  };
  SortingParameters values;
  values.groups = count(texts.groups);
  values.minGroupSize = count(texts.minGroupSize);
  values.mergeFactor = std::strtof(texts.mergeFactor.c_str(), nullptr);
  values.outlierFactor = std::strtof(texts.outlierFactor.c_str(), nullptr);
  return ClampSortingParameters(values, kSettingsDefaults);
}

}  // namespace nexora
