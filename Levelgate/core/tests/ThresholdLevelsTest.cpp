// The threshold arithmetic of both modes, as tables.

#include "Levelgate/core/ThresholdLevels.h"

#include "utilities/testing/SmallInstrument.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using levelgate::FixedThreshold;
using levelgate::NoiseThreshold;
using utilities::testing::kFrontEndScaling;

// A digital range of -50 to 40, narrow and lopsided, so that -62.5 and 62.5 are both cut, each at
// a different limit.
constexpr qzSCALING kNarrow{-50, 40, -8191, 8191, 1, "uV"};

// The rows cover truncation on both sides of 0, the clamp at both limits and products that are
// infinite or no number. -1e300 x 1e10 overflows even a double to minus infinity, which the clamp
// still turns into the minimum.
TEST(ThresholdLevels, NoiseThresholdsAreTruncatedWithinTheDigitalRange) {
  struct Row {
    double multiplier, rms;
    qzSCALING scaling;
    std::optional<int32_t> level;
  };
  const Row rows[] = {
      {-6.25, 10.0, kFrontEndScaling, -62},  // -62.5 truncated toward zero
      {6.25, 10.0, kFrontEndScaling, 62},
      {-10000, 10.0, kFrontEndScaling, -32764},
      {10000, 10.0, kFrontEndScaling, 32764},
      {-1e300, 1e10, kFrontEndScaling, -32764},  // far beyond any integer: still the minimum
      {-6.25, 10.0, kNarrow, -50},
      {6.25, 10.0, kNarrow, 40},
      {0.0, 10.0, kFrontEndScaling, 0},
      {std::nan(""), 10.0, kFrontEndScaling, std::nullopt},
      {std::numeric_limits<double>::infinity(), 10.0, kFrontEndScaling, 32764},
      {std::numeric_limits<double>::infinity(), 0.0, kFrontEndScaling, std::nullopt},  // inf x 0
  };
  for (const Row& row : rows)
    EXPECT_EQ(NoiseThreshold(row.multiplier, row.rms, row.scaling), row.level) << row.multiplier << " x " << row.rms;
}

// Each level is value x digmax / q with q = anamax / anagain, cut toward zero at both divisions.
// With gain 2, q = 8191 / 2 = 4095 and -65 x 32764 / 4095 gives -520. In the last row q is
// 2147483648, one more than 32 bits hold, and the quotient is cut to 0.
TEST(ThresholdLevels, FixedValuesAreConvertedInSixtyFourBitsAndKeptInRange) {
  struct Row {
    int32_t value;
    qzSCALING scaling;
    std::optional<int32_t> level;
  };
  const Row rows[] = {
      {-65, {-32767, 32767, -8191, 8191, 1, "uV"}, -260},  // (-65 x 32767) / 8191
      {-65, kFrontEndScaling, -260},
      {65, kFrontEndScaling, 260},
      {-6000, {-32764, 32764, -5000, 5000, 1, "mV"}, -32764},  // beyond the range: its minimum
      {-65, {-32764, 32764, -8191, 8191, 2, "uV"}, -520},  // q = 4095
      {100000, kFrontEndScaling, 32764},                    // 32-bit product would overflow
      {-2000000000, kFrontEndScaling, -32764},
      {-65, {-32764, 32764, -8191, 8191, 0, "uV"}, std::nullopt},  // no gain
      {-65, {-32764, 32764, 0, 3, 5, "uV"}, std::nullopt},         // q = 3 / 5 = 0
      {-65, {-32764, 32764, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min(), -1, "uV"}, 0},
  };
  for (const Row& row : rows) EXPECT_EQ(FixedThreshold(row.value, row.scaling), row.level) << row.value;
}

}  // namespace
