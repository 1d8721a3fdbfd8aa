// The view's start-up settings, the clamps every reader applies, and the profile section
// per instance.

#include "Oscilloscope/core/ScopeSettings.h"
#include "platform/kernel/Registry.h"
#include "platform/kernel/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace oscilloscope {
namespace {

// Checks the settings a scope view starts with, the limits they are forced into and the way they
// are kept in the registry. The start-up values must pass the clamp unchanged, while crossed,
// out-of-range and not-a-number input is pulled inside the limits; the delay between the traces
// has cases of its own because its limit moves with the time base. The profile tests save one set
// of changed values, look at the stored names and texts, and load them back over different ones.
// Loading clamps too, so that set has to lie inside the limits to come back equal.
TEST(ScopeSettings, StartupValuesAndMarkersForADisplayHeight) {
  const ScopeSettings s = StartupScopeSettings(601);
  EXPECT_TRUE(s.traceEnabled[0]);
  EXPECT_FALSE(s.traceEnabled[1]);
  EXPECT_EQ(s.traceChannel[0], 1u);
  EXPECT_EQ(s.traceChannel[1], 2u);
  EXPECT_EQ(s.traceColor[0], 0xf98f00u) << "colour list entry 9";
  EXPECT_EQ(s.traceColor[1], 0x5e00f9u) << "colour list entry 12";
  EXPECT_EQ(s.displayMode, kScopeTimeMode);
  // The three numbers are the value, the slider's maximum and its minimum, in that order.
  EXPECT_EQ(s.timeBase, (ScopeSliderValues{1000.0f, 1000.0f, 0.1f}));
  EXPECT_EQ(s.freqRange[0], (ScopeSliderValues{7.0f, 40.0f, 0.16f}));
  EXPECT_EQ(s.timeRange[1].value, 90.0f);
  EXPECT_EQ(s.triggerMode, kScopeTriggerOff);
  EXPECT_EQ(s.triggerTrace, 0);
  EXPECT_TRUE(s.triggerRising);
  EXPECT_EQ(s.triggerDelay, -5000.0f);
  EXPECT_EQ(s.triggerLevel, 50);
  EXPECT_EQ(s.traceDelayText, "0");
  EXPECT_EQ(s.freqMin, 0u);
  EXPECT_EQ(s.freqMax, 15000u);
  EXPECT_TRUE(s.toolBarVisible && s.statusBarVisible && s.toolTips);
  // Distances from the bottom: the markers sit at h - h/2, h - h/3 and h - 2h/3 from the top.
  EXPECT_EQ(s.timePositions, (ScopeMarkerPositions{300, 200, 400}));
  EXPECT_EQ(s.freqPositions, (ScopeMarkerPositions{100, 100, 200}));

  ScopeSettings clamped = s;
  ClampScopeSettings(clamped);
  EXPECT_EQ(clamped, s) << "the start-up values are inside every limit";
}

// Sets nearly every field out of bounds at once, so the clamp must repair each one without being
// misled by a bad neighbour.
TEST(ScopeSettings, ClampsHostileValuesIntoTheControlsLimits) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  ScopeSettings s;
  // Channel 596 is the highest one accepted; 597 falls back to 0 instead of being cut to 596.
  s.traceChannel = {597, 596};
  s.traceColor = {0xff123456u, 0x00ffffffu};
  s.timePositions = {-5, 40000, 12};
  // Maximum -3 and minimum 5000 are both crossed and out of range. Turned round and limited they
  // become 1000 and 0.1, and the value 0 rises to 0.1.
  s.timeBase = {0.0f, -3.0f, 5000.0f};
  s.timeRange[0] = {0.0f, 10.0f, 50.0f};
  s.timeRange[1] = {nan, nan, nan};
  s.freqRange[0] = {100.0f, 0.0f, 0.01f};
  s.traceDelayText = "<b>";
  s.displayMode = 7;
  s.triggerMode = 9;
  s.triggerTrace = 1;  // trace 2 is not enabled
  s.triggerDelay = 1e30f;
  s.triggerLevel = -2000000000;
  // Both ends meet at 15000 once limited, so the minimum gives way by one to 14999.
  s.freqMin = 20000;
  s.freqMax = 15000;
  s.frameWidth = 0;
  s.frameHeight = 99999;
  ClampScopeSettings(s);

  EXPECT_EQ(s.traceChannel[0], 0u) << "no channel: the trace keeps its own";
  EXPECT_EQ(s.traceChannel[1], 596u);
  EXPECT_EQ(s.traceColor[0], 0x123456u);
  EXPECT_EQ(s.timePositions, (ScopeMarkerPositions{0, kMarkerPositionMax, 12}));
  EXPECT_EQ(s.timeBase, (ScopeSliderValues{0.1f, 1000.0f, 0.1f})) << "0 ms per division never reaches the scales";
  // The value ends at 1, below the range's own minimum of 10: it is held to the control's limits,
  // not to the slider range stored beside it.
  EXPECT_EQ(s.timeRange[0], (ScopeSliderValues{1.0f, 50.0f, 10.0f})) << "a crossed range is turned round";
  EXPECT_EQ(s.timeRange[1], (ScopeSliderValues{90.0f, 8191.0f, 1.0f})) << "not-a-number takes the start-up value";
  EXPECT_EQ(s.freqRange[0], (ScopeSliderValues{40.0f, 0.16f, 0.16f}));
  // Rewritten texts have one decimal and are padded to four characters, hence the leading blank.
  EXPECT_EQ(s.traceDelayText, " 0.0") << "a text that is no number is read as the edit reads it";
  EXPECT_EQ(s.displayMode, kScopeFrequencyMode);
  EXPECT_EQ(s.triggerMode, kScopeTriggerOff);
  EXPECT_EQ(s.triggerTrace, 0);
  EXPECT_EQ(s.triggerDelay, kTriggerDelayLimit);
  EXPECT_EQ(s.triggerLevel, -kTriggerLevelLimit);
  EXPECT_EQ(s.freqMin, 14999u) << "a band never collapses: its width is a divisor";
  EXPECT_EQ(s.freqMax, 15000u);
  EXPECT_EQ(s.frameWidth, kFrameMinSize);
  EXPECT_EQ(s.frameHeight, kFrameMaxSize);

  // The width is already below 1280 and stays; only the height is cut, from kFrameMaxSize to 1024.
  FitFrameToScreen(s, 1280, 1024);
  EXPECT_EQ(s.frameWidth, kFrameMinSize);
  EXPECT_EQ(s.frameHeight, 1024) << "the frame never reaches beyond the screen";
  FitFrameToScreen(s, 0, 0);
  EXPECT_EQ(s.frameHeight, 1024) << "no screen known: unchanged";
}

// The limit is five times the milliseconds per division, either way: at 10 ms it is 50, so "60"
// becomes "50.0". A plain number inside the limit keeps its text as typed, even a leading blank;
// other texts are written anew.
TEST(ScopeSettings, InterTraceDelayStaysWithinFiveDivisions) {
  struct Case {
    const char* text;
    float msPerDiv;
    const char* expected;
  } cases[] = {
      {"12.5", 1000.0f, "12.5"},     // a number inside the limits keeps its text
      {" -5000", 1000.0f, " -5000"}, // the limit itself
      {"-5000.1", 1000.0f, "-5000.0"},
      {"60", 10.0f, "50.0"},
      {"7abc", 10.0f, " 7.0"},       // read as the edit reads it: the leading number
      {"", 10.0f, " 0.0"},
      {"9", 0.15f, " 0.7"},          // cut, not rounded, to tenths: 0.75 would read 0.8
  };
  for (const Case& c : cases) {
    ScopeSettings s;
    // The time base has to be set before the clamp runs, since the delay's limit is worked out
    // from it.
    s.timeBase.value = c.msPerDiv;
    s.traceDelayText = c.text;
    ClampScopeSettings(s);
    EXPECT_EQ(s.traceDelayText, c.expected) << c.text;
  }
}

// Instance 0 has no suffix, so its path is the bare section; a higher instance adds its number
// after the section name, which is General unless another is given.
TEST(ScopeProfile, InstanceTwoKeepsItsOwnSection) {
  EXPECT_EQ(ScopeProfileKeyPath(0), "Software\\Veltrane\\Oscilloscope\\General");
  EXPECT_EQ(ScopeProfileKeyPath(2), "Software\\Veltrane\\Oscilloscope\\General\\Instance2");
  EXPECT_EQ(ScopeProfileKeyPath(2, "Window"), "Software\\Veltrane\\Oscilloscope\\Window\\Instance2");
}

// Builds the set that the profile tests store and compare. A value added here must survive the
// clamp and the rounding to one decimal in the stored texts, or the round trip no longer compares
// equal.
ScopeSettings ChangedSettings() {
  ScopeSettings s = StartupScopeSettings(401);
  // Trace 2 has to be on: triggerTrace is set to 1 below, and the clamp puts a trigger on a
  // disabled trace back to 0.
  s.traceEnabled = {false, true};
  s.traceChannel = {130, 7};
  s.traceColor = {0x00a2f9, 0xf900e6};
  s.timePositions = {11, 22, 33};
  s.freqPositions = {44, 55, 66};
  s.timeInverted = {true, false};
  s.freqInverted = {false, true};
  s.timeRange = {{{250.0f, 5000.0f, 2.0f}, {12.5f, 100.0f, 1.0f}}};
  s.freqRange = {{{3.5f, 20.0f, 0.5f}, {10.0f, 40.0f, 2.0f}}};
  s.timeBase = {20.0f, 500.0f, 0.5f};
  // At 20 ms per division the delay may reach 100 ms either way, so this text is kept as it is.
  s.traceDelayText = "-12.5";
  s.displayMode = kScopeFrequencyMode;
  s.triggerMode = kScopeTriggerSingle;
  s.triggerTrace = 1;
  s.triggerDelay = -40.5f;
  s.triggerRising = false;
  s.triggerLevel = -120;
  s.freqMax = 5000;
  s.freqMin = 250;
  s.frameWidth = 1024;
  s.frameHeight = 768;
  s.toolBarVisible = false;
  s.statusBarVisible = true;
  s.toolTips = false;
  return s;
}

TEST(ScopeProfile, RoundTripUnderTheProfilesOwnNames) {
  platform::testing::TestEnvironment env;
  const ScopeSettings saved = ChangedSettings();
  ASSERT_TRUE(SaveScopeProfile(2, saved));

  const platform::RegistryTree tree = platform::RegistryTree::CurrentUser();
  const std::string key = "Software\\Veltrane\\Oscilloscope\\General\\Instance2";
  EXPECT_EQ(tree.QueryDword(key, "Trace1Channel"), 130u);
  // Marker names count from 0, so this is the third position, whereas the trace names count from
  // 1.
  EXPECT_EQ(tree.QueryDword(key, "TimePosition2"), 33u);
  EXPECT_EQ(tree.QueryString(key, "Trace1TimeValue"), "250.0");
  EXPECT_EQ(tree.QueryString(key, "Trace2TimeRangeMin"), " 1.0");
  EXPECT_EQ(tree.QueryString(key, "HorizValue"), "20.0");
  EXPECT_EQ(tree.QueryString(key, "HorizRangeMin"), "500.0") << "the name holds the slider's maximum";
  EXPECT_EQ(tree.QueryString(key, "HorizFreqRangeMin"), " 0.5") << "and this one its minimum";
  // Trace index 1 is stored as 2, and as text rather than as a number.
  EXPECT_EQ(tree.QueryString(key, "TriggerChannel"), "2");
  EXPECT_EQ(tree.QueryString(key, "TriggerDelay"), "-40.5");
  EXPECT_EQ(tree.QueryString(key, "Trace2Delay"), "-12.5");
  EXPECT_EQ(tree.QueryDword(key, "TriggerMode"), 3u);
  EXPECT_EQ(tree.QueryDword(key, "TriggerEdge"), 0u);
  EXPECT_EQ(tree.QueryDword(key, "WindowWidth"), 1024u);
  EXPECT_EQ(tree.QueryDword(key, "ToolbarVisible"), 0u);
  EXPECT_EQ(tree.QueryDword(key, "ShowToolTip"), 0u);
  EXPECT_FALSE(tree.QueryDword(ScopeProfileKeyPath(0), "Trace1Channel")) << "instance 0 untouched";

  // Loading starts from other values than those saved, so a field that is not read back shows up
  // as a difference.
  ScopeSettings loaded = StartupScopeSettings(601);
  LoadScopeProfile(2, loaded);
  EXPECT_EQ(loaded, saved);
}

// Loading works on top of the state passed in: a name absent from the section leaves its field
// alone, and the clamp then runs over the result.
TEST(ScopeProfile, MissingValuesKeepTheCurrentStateAndHostileOnesAreClamped) {
  platform::testing::TestEnvironment env;
  const platform::RegistryTree tree = platform::RegistryTree::CurrentUser();
  const std::string key = ScopeProfileKeyPath(0);
  ScopeSettings current = ChangedSettings();
  ScopeSettings loaded = current;
  LoadScopeProfile(0, loaded);
  EXPECT_EQ(loaded, current) << "an empty section changes nothing";

  ASSERT_TRUE(tree.SetString(key, "HorizValue", "0"));
  // The two ends are stored crossed and come back exchanged, as 100 to 9000.
  ASSERT_TRUE(tree.SetDword(key, "FrequencyMin", 9000));
  ASSERT_TRUE(tree.SetDword(key, "FrequencyMax", 100));
  ASSERT_TRUE(tree.SetDword(key, "StatusbarVisible", 5));
  // As a signed number this is -1, which does not count as above 0.
  ASSERT_TRUE(tree.SetDword(key, "ToolbarVisible", 0xffffffffu));
  LoadScopeProfile(0, loaded);
  // The 0 rises to the control's own limit, not to the slider minimum of 0.5 held in the current
  // state.
  EXPECT_EQ(loaded.timeBase.value, kMsPerDivMin);
  EXPECT_EQ(loaded.freqMin, 100u);
  EXPECT_EQ(loaded.freqMax, 9000u);
  EXPECT_TRUE(loaded.statusBarVisible) << "a bar is shown for any value above 0";
  EXPECT_FALSE(loaded.toolBarVisible);
}

}  // namespace
}  // namespace oscilloscope
