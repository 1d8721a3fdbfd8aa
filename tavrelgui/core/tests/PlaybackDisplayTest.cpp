// The dialog's numbers and texts: clock texts, format texts, the speed slider's map in
// both directions, the range fields' rules and the position slider's scale.

#include "tavrelgui/core/PlaybackDisplay.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace tavrelgui {
namespace {

constexpr uint32_t kRate = 30000;
// The parameter is 64 bits wide, so the product is too: 60 hours give 6.48e9 samples, more than 32
// bits hold.
constexpr uint64_t Seconds(uint64_t s) { return s * kRate; }

// The largest sample count comes to 614891469123651 whole seconds at this rate, which is
// 170803185867 hours with 2451 seconds over, shown as 40:51. It also shows that the text buffer
// has room for twelve digits of hours.
TEST(PlaybackDisplay, FormatTimeShowsWholeSecondsAndWidensTheHours) {
  struct Case {
    uint64_t samples;
    uint32_t rate;
    const char* text;
  } cases[] = {
      {0, kRate, "00:00:00"},
      {90000, kRate, "00:00:03"},
      {Seconds(3) + kRate - 1, kRate, "00:00:03"},  // whole seconds only
      {Seconds(3600 + 61), kRate, "01:01:01"},
      {Seconds(60 * 3600), kRate, "60:00:00"},       // beyond 32 bits of samples
      {Seconds(123 * 3600 + 59), kRate, "123:00:59"},
      {UINT64_MAX, kRate, "170803185867:40:51"},
      {90000, 0, "00:00:03"},  // no rate known: the usual one
  };
  for (const Case& c : cases) EXPECT_EQ(FormatTime(c.samples, c.rate), c.text) << c.samples;
}

// An unknown value in either byte adds no text, so 0x0403 gives nothing at all, and bits above the
// low sixteen do not matter.
TEST(PlaybackDisplay, FormatTextNamesTheContinuousAndEventFormats) {
  struct Case {
    uint64_t flags;
    const char* text;
  } cases[] = {
      {0x0302, "NSx2.2 + NEV2.3"}, {0x0100, "NEV2.1"}, {0, ""},           {0x0001, "NSx2.1"},
      {0x0201, "NSx2.1 + NEV2.2"}, {0x0003, ""},       {0x0403, ""},      {0x10302, "NSx2.2 + NEV2.3"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatText(c.flags), c.text) << std::hex << c.flags;
}

TEST(PlaybackDisplay, SpeedSliderMapsPositionsToSpeedsAndBack) {
  EXPECT_NEAR(SpeedOfPosition(0), 0.0821f, 0.0001f);
  // Exact equality holds because the exponent is 0 there; its neighbours are checked with a
  // tolerance.
  EXPECT_EQ(SpeedOfPosition(kSpeedSliderRealTime), 1.0f);
  EXPECT_NEAR(SpeedOfPosition(10), 12.18f, 0.01f);
  EXPECT_EQ(SpeedOfPosition(kSpeedSliderMax), 0.0f);  // the right end: as fast as possible
  // Every position's own speed maps back onto it.
  for (int position = 0; position < kSpeedSliderMax; ++position)
    EXPECT_EQ(PositionOfSpeed(SpeedOfPosition(position)), position) << position;
  // Speeds between two positions take the faster one; 0.0, negative and NaN speeds and
  // speeds beyond the table land at the end.
  EXPECT_EQ(PositionOfSpeed(1.1f), 6);
  // Below the slowest speed of about 0.082, so the first position already reaches it.
  EXPECT_EQ(PositionOfSpeed(0.01f), 0);
  // Lies between position 10 at about 12.18 and the table's last value of about 20.09, which gives
  // 11. The 25 further down exceeds that value and gives 12.
  EXPECT_EQ(PositionOfSpeed(15.0f), kSpeedSliderMax);
  EXPECT_EQ(PositionOfSpeed(0.0f), kSpeedSliderMax + 1);
  EXPECT_EQ(PositionOfSpeed(-1.0f), kSpeedSliderMax + 1);
  EXPECT_EQ(PositionOfSpeed(25.0f), kSpeedSliderMax + 1);
  EXPECT_EQ(PositionOfSpeed(std::nanf("")), kSpeedSliderMax + 1);
}

TEST(PlaybackDisplay, TimeFieldsReadTheirDigitsAndShowTwo) {
  EXPECT_EQ(FieldNumber("07"), 7u);
  EXPECT_EQ(FieldNumber(""), 0u);
  // A field that does not begin with a digit reads as 0, whereas " 4a" below skips the space and
  // stops at the letter.
  EXPECT_EQ(FieldNumber("x1"), 0u);
  EXPECT_EQ(FieldNumber(" 4a"), 4u);
  EXPECT_EQ(FieldNumber("99999999999999999999999"), 999999999u);  // saturates, never wraps
  EXPECT_EQ(PaddedField("5"), "05");
  // An empty field is padded from the number 0.
  EXPECT_EQ(PaddedField(""), "00");
  EXPECT_EQ(PaddedField("12"), "12");
  // Empty text reads as 0 but still needs rewriting, or the field would stay blank for a value of
  // 0.
  EXPECT_TRUE(FieldNeedsRewrite("", 0));
  EXPECT_TRUE(FieldNeedsRewrite("04", 5));
  EXPECT_FALSE(FieldNeedsRewrite("5", 5));  // the operator's "5" stays as typed
}

TEST(PlaybackDisplay, RangeFieldsCountInSixtyFourBits) {
  // 99 hours of samples are far beyond 32 bits.
  EXPECT_EQ(SamplesOfFields({"99", "59", "59"}, kRate), Seconds(99 * 3600 + 59 * 60 + 59));
  // The empty and the unreadable field count as 0, leaving one minute, or 1800000 samples.
  EXPECT_EQ(SamplesOfFields({"", "1", "x"}, kRate), Seconds(60));
}

// Each case runs one of the two rules, chosen by toEdit, since they repair the same input
// differently: 5 s to 3 s moves the end after a To edit, while a From edit moves the start. The
// case with a length of 5 s and 100 samples shows the end cut to the file while the start, still
// before it, stays.
TEST(PlaybackDisplay, RangeRulesKeepTheStartBeforeTheEndWithinTheFile) {
  const uint64_t length = Seconds(100);
  struct Case {
    const char* what;
    bool toEdit;
    Range typed;
    uint64_t length;
    Range expected;
  } cases[] = {
      {"To before From: From + 1 s", true, {Seconds(5), Seconds(3)}, length, {Seconds(5), Seconds(6)}},
      {"... at most the length", true, {Seconds(5), Seconds(3)}, Seconds(5) + 100, {Seconds(5), Seconds(5) + 100}},
      {"a valid To beyond the file", true, {Seconds(5), Seconds(200)}, length, {Seconds(5), length}},
      {"From beyond the file", true, {Seconds(150), Seconds(3)}, length, {Seconds(99), length}},
      {"valid range kept", true, {Seconds(1), Seconds(2)}, length, {Seconds(1), Seconds(2)}},
      {"From at the end: end - 1 s", false, {Seconds(10), Seconds(10)}, length, {Seconds(9), Seconds(10)}},
      {"From after the end", false, {Seconds(50), Seconds(10)}, length, {Seconds(9), Seconds(10)}},
      {"end under a second: From 0", false, {Seconds(5), 100}, length, {0, 100}},
      {"To beyond the file", false, {Seconds(1), Seconds(500)}, length, {Seconds(1), length}},
      {"valid range kept", false, {Seconds(1), Seconds(2)}, length, {Seconds(1), Seconds(2)}},
  };
  for (const Case& c : cases) {
    const Range range = c.toEdit ? RangeAfterToEdit(c.typed, c.length, kRate) : RangeAfterFromEdit(c.typed, c.length, kRate);
    // Start and end are compared separately so that a failure names the side that is wrong.
    EXPECT_EQ(range.start, c.expected.start) << c.what;
    EXPECT_EQ(range.end, c.expected.end) << c.what;
  }
}

TEST(PlaybackDisplay, SliderScaleFitsLongFilesIntoTheSlidersRange) {
  const SliderScale shortFile(Seconds(3600));
  EXPECT_EQ(shortFile.Shift(), 0);
  EXPECT_EQ(shortFile.ToSlider(Seconds(10)), int(Seconds(10)));
  EXPECT_EQ(shortFile.ToSamples(12345), 12345u);
  // A negative slider position counts as 0; shifted as an unsigned number it would become a huge
  // sample count.
  EXPECT_EQ(shortFile.ToSamples(-3), 0u);

  // 30 hours at 30 kS/s: 3.24e9 samples, beyond the int range.
  const uint64_t length = Seconds(30 * 3600);
  const SliderScale longFile(length);
  // One halving brings 3.24e9 down to 1.62e9, below the int limit of 2147483647.
  EXPECT_EQ(longFile.Shift(), 1);
  EXPECT_LE(longFile.ToSlider(length), INT_MAX);
  // The round trip is exact because 2.7e9 is even; an odd count would come back one lower.
  EXPECT_EQ(longFile.ToSamples(longFile.ToSlider(Seconds(25 * 3600))), Seconds(25 * 3600));
  const SliderScale longest(UINT64_MAX);
  // The shift is 33 here, and 2^64 - 1 shifted by 33 is exactly 2^31 - 1.
  EXPECT_EQ(longest.ToSlider(UINT64_MAX), INT_MAX);
  // Shifting back gives 2^64 - 2^33, so the loss is just under one slider unit and within the two
  // units allowed.
  EXPECT_GE(longest.ToSamples(INT_MAX), UINT64_MAX - (uint64_t(1) << longest.Shift()) * 2);
}

}  // namespace
}  // namespace tavrelgui
