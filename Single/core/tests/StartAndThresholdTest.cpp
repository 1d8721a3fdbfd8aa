// The command line, the layout choice and the threshold arithmetic.

#include "Single/core/SingleStart.h"
#include "Single/core/ThresholdEditing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace single {
namespace {

TEST(SingleStart, TheCommandLinesLeadingNumberIsTheChannel) {
  struct Case {
    std::vector<std::string> argv;
    int channel;
  } cases[] = {
      {{"Single", "7", "--instance", "2"}, 7},
      {{"Single", "12", "--instance", "1"}, 12},
      {{"Single"}, 0},
      {{"Single", "--instance", "2"}, 0},
      {{"Single", " 33abc"}, 33},
      {{"Single", "99999999999"}, 0},
  };
  // The number must come directly after the program name, so the 2 of "--instance 2" is not taken.
  // Leading blanks and trailing letters are tolerated, and a number too large for an int gives 0,
  // the same as no channel.
  for (const Case& c : cases) EXPECT_EQ(ChannelFromCommandLine(c.argv), c.channel) << c.argv.size();
  EXPECT_EQ(WorkspaceFromCommandLine({"Single", "5", "--workspace=3"}), 3);
  // A value that is no number gives the same result as a missing option.
  EXPECT_EQ(WorkspaceFromCommandLine({"Single", "5", "--workspace=x"}), std::nullopt);
  EXPECT_EQ(WorkspaceFromCommandLine({"Single", "5"}), std::nullopt);
}

TEST(SingleStart, LayoutChoice) {
  struct Case {
    const char* cart;
    const char* anain;
    const char* single;
    int layout;
  } cases[] = {
      {"meridane", "AcqGroup", "On Window", kCompactTemplate},   // all absent but SingleUI
      {"Meridane", "AcqGroup", "On Window", kCompactTemplate},
      {"MERIDANE", "FilterRate", "on window", kConfigurationTemplate},
      {"Meridane", "filterrate", "On Window", kCompactTemplate},  // AnainUI compared exactly
      {"Research", "AcqGroup", "On Window", kConfigurationTemplate},
      {"Research", "AcqGroup", "Properties", kCompactTemplate},
  };
  // In the first four rows only the second text changes the layout; in the last two, only the
  // third does. The first and third are compared without regard to case.
  for (const Case& c : cases) EXPECT_EQ(ChooseTemplate(c.cart, c.anain, c.single), c.layout) << c.cart << c.anain;
}

display::ChannelScaling Front() {
  display::ChannelScaling s;
  // The digital range is uneven on purpose, so that a clamp to the spike range and one to the
  // digital range give different results.
  s.digitalMax = 8191;
  s.digitalMin = -32764;
  s.analogRange = 8191;
  return s;
}

TEST(Thresholds, TypedValuesAreHeldToTheSpikeRange) {
  const display::ChannelScaling s = Front();
  EXPECT_EQ(TypedThresholdLevel(9000, 8191, s), 8191);
  // The limit is the spike range mirrored below zero, -8191, although the digital range reaches
  // down to -32764.
  EXPECT_EQ(TypedThresholdLevel(-9000, 8191, s), -8191);
  EXPECT_EQ(TypedThresholdLevel(-65, 8191, s), -65);
  // The smallest int64 has no positive counterpart, so the value must be limited without negating
  // it first.
  EXPECT_EQ(TypedThresholdLevel(std::numeric_limits<int64_t>::min(), 8191, s), -8191);
  display::ChannelScaling zero;
  EXPECT_EQ(TypedThresholdLevel(-65, 8191, zero), std::nullopt) << "no send for a scaling that cannot convert";
  // The slider counts upward from zero while the threshold lies below it, so position 65 becomes
  // -65.
  EXPECT_EQ(SliderThresholdLevel(65, s), -65);
  EXPECT_EQ(SliderThresholdLevel(65, zero), std::nullopt);
}

// Only a whole number is a typed threshold: a box holding anything else sets none (it
// would otherwise read as 0, a threshold that detects all the time).
TEST(Thresholds, OnlyWholeNumbersAreTypedThresholds) {
  struct Row {
    const char* text;
    // An empty optional means no threshold was typed, which is different from a typed 0.
    std::optional<int64_t> value;
  };
  const Row rows[] = {
      {"-65", -65},
      {" -65 ", -65},
      {"0", 0},
      {"+12", 12},
      {"-0", 0},
      {"", {}},
      {" ", {}},
      {"-", {}},
      {"+", {}},
      {"abc", {}},
      {"-65abc", {}},
      {"12-3", {}},
      {"--5", {}},
      {"+-5", {}},
      {"-6.5", {}},
      {"99999999999999999999", std::numeric_limits<int64_t>::max()},
      {"-99999999999999999999", std::numeric_limits<int64_t>::min()},
  };
  // The whole text must be one number, apart from blanks around it. Too many digits give the int64
  // limit, which TypedThresholdLevel then brings into range.
  for (const Row& row : rows) EXPECT_EQ(TypedWholeNumber(row.text), row.value) << '"' << row.text << '"';
}

TEST(Thresholds, RmsEstimateTimesTheFactorHeldToTheDigitalRange) {
  const display::ChannelScaling s = Front();
  // 10 times -6.25 is -62.5, and the fraction is dropped toward zero.
  EXPECT_EQ(RmsThresholdLevel(10.0, -6.25f, s), -62);
  // Here the limit is the digital range, so the result can go below the -8191 that holds for typed
  // values.
  EXPECT_EQ(RmsThresholdLevel(10.0, -10000.0f, s), -32764);
  EXPECT_EQ(RmsThresholdLevel(10.0, 10000.0f, s), 8191);
}

}  // namespace
}  // namespace single
