// The view's layout at given client sizes, the time base, and the axis and cursor texts.

#include "Oscilloscope/core/ScopeLayout.h"

#include <gtest/gtest.h>

#include <limits>

namespace oscilloscope {
namespace {

// Takes a size and stores edges: Rect(369, 10, 751, 601) has its right edge at 1120 and its bottom
// at 611.
ScopeRect Rect(int left, int top, int width, int height) { return {left, top, left + width, top + height}; }

// Rectangles as the view's template puts them: the display at (369, 10), labels 55 x 14.
ScopeLayoutTemplate Template() {
  ScopeLayoutTemplate t;
  t.display = Rect(369, 10, 200, 200);
  t.frame = Rect(330, 0, 300, 300);
  t.scopeSlider = Rect(340, 4, 12, 212);
  // The labels start 30 and 40 pixels apart, unlike the 120 and 150 expected at 1200 by 700, so a
  // layout that left them in place would fail.
  for (int k = 0; k < kScopeLabelCount; ++k) {
    t.trace1Labels[size_t(k)] = Rect(300, 5 + 30 * k, 40, 14);
    t.trace2Labels[size_t(k)] = Rect(580, 5 + 30 * k, 55, 14);
    t.timeLabels[size_t(k)] = Rect(350 + 40 * k, 230, 44, 14);
  }
  t.freqSlider = Rect(360, 220, 150, 30);
  t.historySlider = Rect(365, 225, 150, 16);
  t.delaySlider = Rect(369, 212, 200, 20);
  return t;
}

TEST(ScopeLayout, DisplayIsWholeDivisionsPlusTheLastGridLine) {
  // 1200 - 55 - 369 leaves 776 pixels. The largest multiple of 50 that still has room for one more
  // pixel is 750, which gives 751.
  EXPECT_EQ(ScopeDisplayWidth(1200, 55, 369), 751);
  EXPECT_EQ(ScopeDisplayHeight(700, 55), 601);
  // 1225 leaves exactly 801 pixels, enough for 800 and the closing grid line. One pixel less drops
  // the width a whole step to 751.
  EXPECT_EQ(ScopeDisplayWidth(1225, 55, 369), 801);
  EXPECT_EQ(ScopeDisplayWidth(1224, 55, 369), 751);
  // A client area too small for one grid step still gives a drawable display.
  EXPECT_EQ(ScopeDisplayWidth(300, 55, 369), kScopeDisplayMinSize);
  EXPECT_EQ(ScopeDisplayHeight(0, 55), kScopeDisplayMinSize);
  EXPECT_EQ(ScopeDisplayHeight(-40, 55), kScopeDisplayMinSize);
}

TEST(ScopeLayout, ControlsFollowTheDisplayAt1200By700) {
  const ScopeLayout l = ComputeScopeLayout(Template(), 1200, 700);
  EXPECT_EQ(l.display, Rect(369, 10, 751, 601));
  // The ten divisions share the width without its last line: 750 / 10 is 75 across and 600 / 10 is
  // 60 down.
  EXPECT_EQ(l.pixelsPerDivisionX, 75);
  EXPECT_EQ(l.pixelsPerDivisionY, 60);
  EXPECT_EQ(l.frame, Rect(330, 0, 870, 700)) << "from its own left to the view's right, whole height";
  // The slider keeps its left, top and width; its height is the display's 601 plus 12.
  EXPECT_EQ(l.scopeSlider, Rect(340, 4, 12, 12 + 601));

  // Centred on the grid lines 0, 2, ... 10 divisions below the display top.
  for (int k = 0; k < kScopeLabelCount; ++k) {
    // Labels stand two divisions apart, 2 * 60 pixels, and half their height of 14 is taken off to
    // centre them. For k = 1 the grid line is at 130 and the label's top at 123.
    const int gridY = 10 + 120 * k;
    EXPECT_EQ(l.trace1Labels[size_t(k)], Rect(300, gridY - 7, 40, 14)) << k;
    EXPECT_EQ(l.trace2Labels[size_t(k)], Rect(369 + 751, gridY - 7, 55, 14)) << k;
    EXPECT_EQ(l.timeLabels[size_t(k)], Rect(350 + 150 * k, 611 + 14, 44, 14)) << k;
  }
  // Both sliders keep their left and their height, start at the display's bottom, 611, and end at
  // its right edge, 1120.
  EXPECT_EQ(l.freqSlider, (ScopeRect{360, 611, 1120, 641}));
  EXPECT_EQ(l.historySlider, (ScopeRect{365, 611, 1120, 627}));
  EXPECT_EQ(l.delaySlider, (ScopeRect{369 - 10, 613, 1120 + 10, 633})) << "the thumb centre reaches both edges";
}

TEST(ScopeLayout, ATinyClientAreaKeepsADrawableDisplay) {
  // The frame's left, 330, lies outside a view 10 pixels wide, so its width has to stop at 0
  // instead of going negative. The display keeps 51 pixels, or 5 per division, which keeps the
  // time base's divisor above zero.
  const ScopeLayout l = ComputeScopeLayout(Template(), 10, 10);
  EXPECT_EQ(l.display.Width(), 51);
  EXPECT_EQ(l.display.Height(), 51);
  EXPECT_EQ(l.pixelsPerDivisionX, 5);
  EXPECT_EQ(l.frame.Width(), 0);
  EXPECT_GT(ComputeTimeBase(1000.0f, l.display.Width()).ticksPerPixel, 0.0f);
}

TEST(ScopeTimeBase, StepsCoverAboutTenMilliseconds) {
  // 1000 ms over 50 pixels is 20 ms per pixel, and at 30 ticks per ms that is 600 ticks. Ten ms
  // would be half a pixel, so the floor of 2 points applies and a step is 1200 ticks.
  const ScopeTimeBase slow = ComputeTimeBase(1000.0f, 501);  // 50 pixels per division
  EXPECT_FLOAT_EQ(slow.msPerPixel, 20.0f);
  EXPECT_FLOAT_EQ(slow.ticksPerPixel, 600.0f);
  EXPECT_EQ(slow.pointsPerStep, 2) << "never fewer than 2";
  EXPECT_FLOAT_EQ(slow.ticksPerStep, 1200.0f);

  // At 0.002 ms per pixel, ten ms would need 5000 points, far more than the 501 on the screen.
  const ScopeTimeBase fast = ComputeTimeBase(0.1f, 501);
  EXPECT_EQ(fast.pointsPerStep, 501) << "5000 points: every step redraws the whole screen";

  const ScopeTimeBase middle = ComputeTimeBase(50.0f, 501);  // 1 ms per pixel
  EXPECT_EQ(middle.pointsPerStep, 10);
  EXPECT_FLOAT_EQ(middle.ticksPerStep, 300.0f);
  // 20 ms per division is 0.4 ms per pixel, so ten ms takes 25 of a division's 50 pixels and stays
  // a partial step. At 10 ms per division it takes all 50, and the step becomes the whole screen.
  EXPECT_EQ(ComputeTimeBase(20.0f, 501).pointsPerStep, 25) << "half a division";
  EXPECT_EQ(ComputeTimeBase(10.0f, 501).pointsPerStep, 501) << "a step of one division draws the screen";
}

TEST(ScopeTimeBase, DelaysKeepTheirPlaceOnTheScreen) {
  // The delay is scaled by new over old time base: -5000 * 500 / 1000 is -2500.
  EXPECT_FLOAT_EQ(ScaleDelayToTimeBase(-5000.0f, 1000.0f, 500.0f), -2500.0f);
  EXPECT_FLOAT_EQ(ScaleDelayToTimeBase(200.0f, 100.0f, 0.1f), 0.2f);
  EXPECT_EQ(ScaleDelayToTimeBase(0.0f, 1000.0f, 500.0f), 0.0f);
  // An old time base of 0 would be a division by zero, so the delay comes back unchanged.
  EXPECT_EQ(ScaleDelayToTimeBase(10.0f, 0.0f, 500.0f), 10.0f);
}

TEST(ScopeHistorySlider, FitsTheStoredHistoryAndSaturatesItsColumnCounts) {
  // That is 1/256 tick per pixel, so 9,000,000 ticks need 2,304,000,000 columns, more than an int
  // can hold.
  constexpr int kMax = std::numeric_limits<int>::max();
  // 0.1 ms per division on a display 7,681 pixels wide.
  constexpr float kShortWide = 0.1f / 768.0f * 30.0f;
  // In the first case 3,000,000 ticks at 400 a column are 7500 columns, of which 6750 lie outside
  // the 750 shown, and a page is 90 % of the screen. A centre of 150,000 ticks is half a screen
  // back, which is the newest position, 0; another 400,000 ticks are 1000 columns. Centres beyond
  // either end are held at 0 or at the range, and the slider is hidden when the history is shorter
  // than a screen.
  struct Case {
    const char* name;
    long long historyTicks;
    float ticksPerPixel;
    int columns;
    long long centreTicks;
    ScopeHistoryFit expected;
  } cases[] = {
      // 1000 ms per division on 750 columns: 400 ticks a column, a screen of 10 s.
      {"100 s, newest screen", 3000000, 400.0f, 750, 150000, {true, 7500, 6750, 3, 675, 0}},
      {"100 s, 1000 columns back", 3000000, 400.0f, 750, 150000 + 400000, {true, 7500, 6750, 3, 675, 1000}},
      {"centre beyond the oldest", 3000000, 400.0f, 750, 90000000, {true, 7500, 6750, 3, 675, 6750}},
      {"centre after the newest", 3000000, 400.0f, 750, -90000000, {true, 7500, 6750, 3, 675, 0}},
      {"less than a screen", 150000, 400.0f, 750, 150000, {false, 375, 0, 1, 0, 0}},
      {"no time base", 3000000, 0.0f, 750, 0, {false, 0, 0, 1, 0, 0}},
      // 300 s there: more columns than an int holds.
      {"more columns than an int", 9000000, kShortWide, 7680, 0, {true, kMax, kMax - 7680, 1, 6912, 0}},
      {"centre far back", 9000000, kShortWide, 7680, 8900000, {true, kMax, kMax - 7680, 1, 6912, kMax - 7680}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScopeHistoryFit fit = FitHistorySlider(c.historyTicks, c.ticksPerPixel, c.columns, c.centreTicks);
    EXPECT_EQ(fit.shown, c.expected.shown);
    EXPECT_EQ(fit.total, c.expected.total);
    EXPECT_EQ(fit.range, c.expected.range);
    EXPECT_EQ(fit.smallStep, c.expected.smallStep);
    EXPECT_EQ(fit.pageStep, c.expected.pageStep);
    EXPECT_EQ(fit.back, c.expected.back);
  }
}

TEST(ScopeLabels, VerticalLabelsFromTheBottomUp) {
  const float pixelsPerUnit = 601.0f / (10.0f * 90.0f);
  using Texts = std::array<std::string, kScopeLabelCount>;
  EXPECT_EQ(VerticalLabelTexts(90.0f, 1, 300, pixelsPerUnit), (Texts{"-449", "-269", " -89", "  91", " 271", " 451"}));
  // An inverted trace has a negative scale, which mirrors the signs of the same labels.
  EXPECT_EQ(VerticalLabelTexts(90.0f, -1, 300, -pixelsPerUnit), (Texts{" 449", " 269", "  89", " -91", "-271", "-451"}));
  EXPECT_EQ(VerticalLabelTexts(5.0f, 1, 0, 0.0f), (Texts{"   0", "  10", "  20", "  30", "  40", "  50"}))
      << "no scale yet: no division by zero";
}

TEST(ScopeLabels, TimeLabelsLiveAndInTheHistory) {
  using Texts = std::array<std::string, kScopeLabelCount>;
  EXPECT_EQ(LiveTimeLabelTexts(1000.0f), (Texts{"0.0 ms", "2000", "4000", "6000", "8000", "10000"}));
  // Values below 20 keep one decimal and larger ones are shown whole, which is why " 8.0" and "
  // 20" differ in form.
  EXPECT_EQ(LiveTimeLabelTexts(1.0f), (Texts{"0.0 ms", " 2.0", " 4.0", " 6.0", " 8.0", "10.0"}));
  EXPECT_EQ(LiveTimeLabelTexts(5.0f), (Texts{"0.0 ms", "10.0", "  20", "  30", "  40", "  50"}));
  // 60,000 ticks back is 2 s before the newest sample.
  EXPECT_EQ(HistoryTimeLabelTexts(1000.0f, 60000), (Texts{"-12000", "-10000", "-8000", "-6000", "-4000", "-2000"}));
  // 30 ticks are 1 ms, so the right edge is -1.0 and the left edge lies ten divisions earlier, at
  // -11.0.
  EXPECT_EQ(HistoryTimeLabelTexts(1.0f, 30), (Texts{"-11.0", "-9.0", "-7.0", "-5.0", "-3.0", "-1.0"}));
  EXPECT_EQ(ValueLabelText(-19.96f), "-20.0") << "the whole part decides: -19";
  EXPECT_EQ(ValueLabelText(20.0f), "  20");
}

TEST(ScopeCursor, TextsForTheStatusPanesAndTheToolTip) {
  ScopeCursorInput in;
  in.displayWidth = 751;
  in.displayHeight = 601;
  in.msPerDiv = 1000.0f;
  // 751 columns give 75 pixels per division, so one pixel is 400 ticks.
  in.ticksPerPixel = 1000.0f / 75.0f * 30.0f;
  in.traces[0] = {true, 300, 601.0f / 900.0f, "uV"};
  in.traces[1] = {false, 200, 1.0f, "mV"};

  // Column 75 is one division from the left, hence 1000 ms. Row 0 is 301 rows above the zero line,
  // and 301 / 0.668 is 450.7, shown without its fraction.
  ScopeCursorTexts live = CursorTexts(in, 75, 0);
  EXPECT_EQ(live.horizontal, "1000.0 ms");
  EXPECT_EQ(live.trace[0], "450 uV  ") << "301 rows above the zero line";
  EXPECT_EQ(live.trace[1], " ") << "a hidden trace";

  in.traces[1].shown = true;
  in.traces[1].unit.clear();
  // Row 401 is the zero line of a trace 200 pixels above the bottom of the 601 rows.
  EXPECT_EQ(CursorTexts(in, 0, 401).trace[1], "0    ") << "no unit: a single space";

  in.historyShown = true;
  // 30,000 ticks are 1000 ms, and 75 columns further left is one more division back.
  in.historyOffsetTicks = 30000;
  EXPECT_EQ(CursorTexts(in, 750, 0).horizontal, "-1000.0 ms") << "the right edge is the offset";
  EXPECT_EQ(CursorTexts(in, 675, 0).horizontal, "-2000.0 ms");

  in.frequencyMode = true;
  in.freqMin = 1000;
  in.freqMax = 2000;
  // Column 375 of 751 adds 499.3 Hz to the minimum of 1000, and the fraction is dropped. Row 301
  // is the first trace's zero line, hence 0 Db.
  const ScopeCursorTexts freq = CursorTexts(in, 751 / 2, 301);
  EXPECT_EQ(freq.horizontal, "1499 Hz");
  EXPECT_EQ(freq.trace[0], "0 Db  ");

  // A 2 kS/s trace is drawn from 1000 Hz up to its Nyquist frequency only.
  in.freqMin = 0;
  in.freqMax = 15000;
  in.traces[0].nyquistHz = 1000;
  in.traces[1].nyquistHz = 15000;
  // Column 750 of 751 over 1000 Hz is 998.7, cut to 998. With the first trace hidden, the second
  // one's 15000 Hz counts, and column 375 gives 7490.
  EXPECT_EQ(CursorTexts(in, 750, 0).horizontal, "998 Hz") << "the first shown trace decides";
  in.traces[0].shown = false;
  EXPECT_EQ(CursorTexts(in, 751 / 2, 0).horizontal, "7490 Hz");
}

}  // namespace
}  // namespace oscilloscope
