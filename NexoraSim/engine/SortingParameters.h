#pragma once
// The four clustering parameters of automatic PCA sorting, as the user sets them in the
// "SpikeSorting" settings and as the ellipsoid worker uses them.

#include <cstdint>
#include <string>

namespace nexora {

struct SortingParameters {
  uint32_t groups = 5;        // K-means groups, 1..5
  uint32_t minGroupSize = 20; // smallest group kept, at least 1
  float mergeFactor = 2.0f;   // groups merge when their union is hardly wider
  float outlierFactor = 4.0f; // points beyond this many spreads leave their group

  bool operator==(const SortingParameters&) const = default;
};

// The worker's values before any run.
inline constexpr SortingParameters kWorkerStartParameters{5, 20, 2.0f, 4.0f};
// What the settings give when a value is missing or unusable.
inline constexpr SortingParameters kSettingsDefaults{5, 20, 1.0f, 3.0f};

// Each value that is out of range (groups outside 1..5, a group size of 0, a factor that
// is not a finite positive number) is replaced by the fallback's.
SortingParameters ClampSortingParameters(SortingParameters values, const SortingParameters& fallback);

// The settings' four texts read as numbers (leading blanks skipped, text after the number
// ignored, text that is no number gives 0) and clamped against kSettingsDefaults: a
// negative count, "nan" or "inf" gives the default.
struct SortingParameterTexts {
  std::string groups = "5";
  std::string mergeFactor = "1.0";
  std::string minGroupSize = "20";
  std::string outlierFactor = "3.0";
};
SortingParameters ParseSortingParameters(const SortingParameterTexts& texts);

}  // namespace nexora
