// The "SpikeSorting" texts become usable clustering parameters, whatever the user typed.
#include "NexoraSim/engine/SortingParameters.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using nexora::SortingParameters;
using nexora::SortingParameterTexts;

TEST(SortingParameters, TextsAreReadAndUnusableValuesFallBackToDefaults) {
  const struct {
    SortingParameterTexts texts;
    SortingParameters expected;
  } cases[] = {
      {{}, {5, 20, 1.0f, 3.0f}},
      {{"3", "2.5", "7", "0.5"}, {3, 7, 2.5f, 0.5f}},
      {{" 4 groups", "1.5x", "12abc", "4"}, {4, 12, 1.5f, 4.0f}},
      {{"-1", "-2.0", "-5", "0"}, {5, 20, 1.0f, 3.0f}},         // negatives and zero
      {{"6", "nan", "0", "inf"}, {5, 20, 1.0f, 3.0f}},          // beyond 5 groups, not finite
      {{"abc", "", "4294967295", "1e40"}, {5, 20, 1.0f, 3.0f}}, // no number, huge
      {{"1", "0.001", "1", "-inf"}, {1, 1, 0.001f, 3.0f}},
  };
  // The texts and the expected values differ in order: the merge factor is the second text but the
  // third parameter. So "3", "2.5", "7", "0.5" becomes {3, 7, 2.5, 0.5}. Each field falls back by
  // itself, as in " 4 groups", "1.5x", "12abc", where the leading number counts.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.texts.groups + " / " + c.texts.mergeFactor + " / " + c.texts.minGroupSize + " / " +
                 c.texts.outlierFactor);
    EXPECT_EQ(nexora::ParseSortingParameters(c.texts), c.expected);
  }
}

TEST(SortingParameters, ClampingKeepsUsableValuesAndReplacesTheOthersOneByOne) {
  const SortingParameters fallback = nexora::kWorkerStartParameters;
  EXPECT_EQ(nexora::ClampSortingParameters({2, 3, 0.5f, 9.0f}, fallback), (SortingParameters{2, 3, 0.5f, 9.0f}));
  // Zero groups, a huge group size and an infinite merge factor take the fallback's 5, 20 and 2.0,
  // while the usable 2.0 at the end is kept. The fallback merge factor differs from the 1.0 used
  // for unreadable texts.
  EXPECT_EQ(nexora::ClampSortingParameters({0, 0x80000000u, std::numeric_limits<float>::infinity(), 2.0f}, fallback),
            (SortingParameters{5, 20, 2.0f, 2.0f}));
}

}  // namespace
