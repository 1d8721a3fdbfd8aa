// The strip, distribution, preview and histogram windows and the small widgets on the
// offscreen platform.
#include "Single/display/CHistogramWnd.h"
#include "Single/display/CNumEdit.h"
#include "Single/display/COscToolTip.h"
#include "Single/display/CPopupText.h"
#include "Single/display/CPrevDisp.h"
#include "Single/display/CStripDisp.h"
#include "Single/display/tests/DisplayTestHost.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/ui/testing/UiTest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QTest>

namespace display {
namespace {

using platform::ui::testing::PumpUntil;
using platform::ui::testing::TestApplication;
using testing::CountInColumn;
using testing::CountInRow;
using testing::CTestHost;
using testing::PixelOf;
using testing::Rgb;

// Gives the raw, continuous, spike and envelope pairs the same limits, so a test needn't care
// which pair a window draws in its current mode. The limits are cut to 16 bits and must fit in
// them. Bit n of unitFlags stands for unit n, and the other fields stay zero.
qzPKT_PREVIEW Preview(int low, int high, uint32_t unitFlags) {
  qzPKT_PREVIEW preview{};
  preview.rawMin = preview.contMin = preview.spikeMin = preview.envMin = int16_t(low);
  preview.rawMax = preview.contMax = preview.spikeMax = preview.envMax = int16_t(high);
  preview.unitMask = unitFlags;
  return preview;
}

class PreviewWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApplication();
    ASSERT_TRUE(host.Create(800, 400));
  }
  // Converts a colour table entry to the form that painted pixels have, so that the two compare
  // exactly.
  QRgb Entry(int entry) const { return Rgb(host.colours.colors[entry]); }
  // Sends the event straight to the widget and returns after it is handled, so the host's panes
  // can be checked on the next line.
  void MoveMouse(CWnd& window, CPoint at) {
    QMouseEvent event(QEvent::MouseMove, QPoint(at.x, at.y), window.GetWidget()->mapToGlobal(QPoint(at.x, at.y)),
                      Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(window.GetWidget(), &event);
  }
  platform::testing::TestEnvironment env;
  // Declared after env, so the host is destroyed before the environment. Windows local to a test
  // go before both.
  CTestHost host;
};

TEST_F(PreviewWindowTest, TheStripScrollsOneColumnPerPreviewInTheHighestUnitsColourClippedToItsRows) {
  CStripDisp strip;
  ASSERT_TRUE(strip.CreateEx(0, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 104), &host, 201));
  strip.SetColorTable(&host.colours);
  // A window 104 pixels high has its middle at row 52 and 50 rows to either side, so with a range
  // of 1000 one row is 20 units and the plot covers rows 2 to 102.
  strip.SetScale(1000, 250);
  strip.UpdateWindow();
  const int x = strip.Geometry().plotWidth;

  // 0x22 has bits 1 and 5 set, and the higher one, unit 5, gives the colour. The limits of 5000
  // are five times the range, so the bar has to be cut at rows 2 and 102.
  const qzPKT_PREVIEW unit5 = Preview(-5000, 5000, 0x22);
  strip.AddPreview(&unit5, FALSE);
  EXPECT_EQ(PixelOf(strip, x, 2), Entry(kColourUnclassified + 5));
  EXPECT_EQ(PixelOf(strip, x, 102), Entry(kColourUnclassified + 5));
  EXPECT_NE(PixelOf(strip, x, 1), Entry(kColourUnclassified + 5));

  // No unit bit is set, so the bar takes the continuous colour. 100 units are 5 rows, which puts
  // the bar at about rows 47 to 57 and leaves row 10 to the grid mark.
  const qzPKT_PREVIEW plain = Preview(-100, 100, 0);
  strip.AddPreview(&plain, TRUE);
  EXPECT_EQ(PixelOf(strip, x, 52), Entry(kColourContinuous));
  EXPECT_EQ(PixelOf(strip, x, 10), Entry(kColourGrid));  // the grid mark's line
  EXPECT_EQ(PixelOf(strip, x - 1, 10), Entry(kColourUnclassified + 5));  // moved one column left
  // The margin right of the plot stays empty.
  for (int right = x + 1; right < 200; ++right)
    EXPECT_EQ(CountInColumn(strip.GetPaintedImage(), right, Entry(kColourBackground)), 104) << right;

  strip.SetMode(1);
  strip.ShowThreshold(TRUE);
  // -300 is 15 rows below the middle, near row 67. The bar of the next preview ends at about row
  // 57, so it can't hide the line there.
  strip.SetThreshold(-300);
  strip.AddPreview(&plain, FALSE);
  EXPECT_EQ(PixelOf(strip, x, strip.Geometry().RowOf(-300)), Entry(kColourThreshold));

  MoveMouse(strip, CPoint(50, 2));
  EXPECT_EQ(host.panes[3], std::to_string(strip.Geometry().ValueAt(2)) + " uV");
  strip.Clear();
  strip.UpdateWindow();
  EXPECT_EQ(CountInColumn(strip.GetPaintedImage(), x - 1, Entry(kColourUnclassified + 5)), 0);
}

TEST_F(PreviewWindowTest, TheDistributionDrawsNoProfileWithoutVarianceAndNoneBeyondTheHalfHeight) {
  CDistDisp dist;
  ASSERT_TRUE(dist.CreateEx(0, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 104), &host, 202));
  dist.SetColorTable(&host.colours);
  dist.SetScale(1000, 250);
  const QRgb wave = Entry(kColourContinuous);
  // A variance of zero gives a profile no width, so row 45, well inside the plot, must hold no
  // wave pixel.
  dist.SetDistribution(0, 0, 0);
  dist.UpdateWindow();
  EXPECT_EQ(CountInRow(dist.GetPaintedImage(), 52 - 7, wave), 0);

  // The first argument is the variance: 100 squared is a deviation of 100, or 5 rows at this
  // scale. The limits of 300 reach 15 rows from the middle.
  dist.SetDistribution(100.0 * 100.0, -300, 300);
  dist.UpdateWindow();
  const QImage image = dist.GetPaintedImage();
  EXPECT_GT(CountInRow(image, 52 - 3, wave), 100);
  EXPECT_LE(CountInRow(image, 52 - 3, wave), 195);
  // Row 27 stands for 500, past the limit of 300 at row 37.
  EXPECT_EQ(CountInRow(image, 52 - 25, wave), 0);  // beyond the profile and the range bar
  EXPECT_EQ(CountInRow(image, 1, wave), 0);

  // The deviation is a million here against a range of 1000, so an unlimited profile would run far
  // out of the window. Rows 1 and 103 are the first ones outside the plot.
  dist.SetDistribution(1e12, 0, 0);  // as wide as can be: still within the half height
  dist.UpdateWindow();
  EXPECT_EQ(CountInRow(dist.GetPaintedImage(), 1, wave), 0);
  EXPECT_EQ(CountInRow(dist.GetPaintedImage(), 103, wave), 0);
}

class PreviewRebuildTest : public PreviewWindowTest {
 protected:
  // The base set-up has to come first, because it creates the host that becomes the parent of the
  // preview window.
  void SetUp() override {
    PreviewWindowTest::SetUp();
    // Strip B: 700 pixels from x = 4.
    ASSERT_TRUE(preview.CreateEx(0, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 708, 120), &host, 203));
    preview.SetColorTable(&host.colours);
    preview.SetRanges(1000, 1000, 1000);
    preview.UpdateWindow();
  }
  // Columns of strip B whose bar shows just above the middle.
  int BarColumns() {
    // Counts on the painted image, so the caller must have repainted first. The alpha bits are
    // forced on because the table colours are opaque and the image's own alpha must not decide the
    // match.
    const QImage image = preview.GetPaintedImage();
    int columns = 0;
    const int row = preview.StripB().middle - 2;
    for (int x = 0; x < image.width(); ++x) columns += (image.pixel(x, row) | 0xFF000000u) == Entry(kColourContinuous);
    return columns;
  }
  // As a member of the derived fixture it is destroyed before the host, its parent.
  CPrevDisp preview;
};

TEST_F(PreviewRebuildTest, ARepaintRebuildsOneColumnLessThanTheStripFromTheRings) {
  ASSERT_EQ(preview.StripB().width, 700);
  const qzPKT_PREVIEW report = Preview(-100, 100, 0);
  // 1500 previews are more than twice the 700 columns, so the strip has wrapped before the repaint
  // and only the latest ones can show.
  for (int i = 0; i < 1500; ++i) preview.AddPreview(&report, i % 50 == 0);
  // Forces a full repaint, which has to draw the bars again from the stored previews rather than
  // keep what AddPreview drew.
  preview.RedrawWindow();
  EXPECT_EQ(BarColumns(), 699);

  preview.Reset();
  preview.UpdateWindow();
  EXPECT_EQ(BarColumns(), 0);
  // After the reset a single preview must come back as a single column, which shows that no older
  // one was left in store.
  preview.AddPreview(&report, FALSE);
  preview.RedrawWindow();
  EXPECT_EQ(BarColumns(), 1);
}

TEST_F(PreviewRebuildTest, ABarNearTheModeOneRangeIsDrawnSaturatedAndTheClassRowTakesTheUnit) {
  // 990 lies within one percent of 1000 but far below 5000, so the saturated colour shows that the
  // second range is not the one compared with. The mask 0x08 is bit 3, hence unit 3 in the class
  // row.
  preview.SetRanges(1000, 5000, 0);
  const qzPKT_PREVIEW nearFull = Preview(-10, 990, 0x08);
  preview.AddPreview(&nearFull, FALSE);
  // Strip B begins at x = 4, so the first preview after set-up is in that column and the cursor
  // line is in the next.
  EXPECT_EQ(PixelOf(preview, 4, preview.StripB().middle - 2), Entry(kColourSaturated));
  EXPECT_EQ(PixelOf(preview, 4, preview.ClassRow()), Entry(kColourUnclassified + 3));
  EXPECT_EQ(PixelOf(preview, 5, preview.StripB().middle + 10), Entry(kColourContinuous));  // the cursor line
}

TEST_F(PreviewRebuildTest, TheLineNoiseTraceHasHalfACycleOfPointsAndAFrequencyOfZeroNone) {
  preview.SetMode(1);
  preview.UpdateWindow();
  qzPKT_LNC_PREVIEW lnc{};
  for (int i = 0; i < 300; ++i) lnc.wave[i] = int16_t(i < 150 ? 500 : -500);
  // One cycle at 60 Hz is 30000 / 60 = 500 samples, and half of it gives the 250 points expected.
  preview.AddLncPreview(&lnc, 30000, 60);
  EXPECT_EQ(preview.TracePoints(), 250);
  const CPrevDisp::Panel& trace = preview.Trace();
  const QRgb green = qRgb(0, 192, 0);
  // The first 150 points are 500, half the range of 1000, so they lie half way between the trace's
  // middle and its top.
  EXPECT_GT(CountInRow(preview.GetPaintedImage(), trace.middle - trace.half / 2, green), 10);
  // A frequency of zero has no cycle length, so the trace must go, along with the pixels drawn
  // before.
  preview.AddLncPreview(&lnc, 30000, 0);
  EXPECT_EQ(preview.TracePoints(), 0);
  EXPECT_EQ(CountInRow(preview.GetPaintedImage(), trace.middle - trace.half / 2, green), 0);
  // Half a cycle at 10 Hz would be 1500 points; the trace stops at the 300 that the wave was
  // filled with.
  preview.AddLncPreview(&lnc, 30000, 10);
  EXPECT_EQ(preview.TracePoints(), 300);
  preview.SetRanges(0, 0, 0);  // keeps the ranges
  preview.RedrawWindow();

  // A window too small for its strips draws nothing and survives previews.
  preview.SetWindowPos(nullptr, 0, 0, 20, 20, SWP_NOMOVE | SWP_NOZORDER);
  const qzPKT_PREVIEW report = Preview(-100, 100, 0);
  // Goes through both modes, since each has its own layout to fit into 20 by 20 pixels.
  for (int mode = 0; mode < 2; ++mode) {
    preview.SetMode(mode);
    preview.AddPreview(&report, TRUE);
    preview.AddLncPreview(&lnc, 30000, 50);
    preview.RedrawWindow();
  }
}

TEST_F(PreviewWindowTest, HistogramBarsStayWithinTheWindowAndTheReadOutNamesTheBarUnderThePointer) {
  CHistogramWnd histogram;
  ASSERT_TRUE(histogram.CreateEx(0, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 260, 100), &host, 204));
  histogram.SetHistoryLength(100);
  uint64_t t = 1000;
  // The first spike only starts the clock: an interval needs two spikes.
  histogram.AddSpike(t);
  for (int i = 0; i < 300; ++i) histogram.AddSpike(t += 45);  // 1.5 ms: bar 1
  ASSERT_NE(histogram.GetBar(1), nullptr);
  // 300 intervals went in, but the history length of 100 limits the count to the latest ones.
  EXPECT_EQ(histogram.GetBar(1)->count, 100);
  // With every interval in one bar, that bar is as tall as the window, 100 pixels, and no taller.
  EXPECT_EQ(histogram.GetBar(1)->bar.Height(), 100);
  EXPECT_EQ(histogram.GetBarForInterval(45), histogram.GetBar(1));
  EXPECT_EQ(histogram.GetBar(25), nullptr);
  histogram.UpdateWindow();
  EXPECT_EQ(CountInColumn(histogram.GetPaintedImage(), 15, qRgb(0, 0, 0)), 100);

  MoveMouse(histogram, CPoint(15, 50));
  EXPECT_EQ(host.panes[3], "100");
  EXPECT_EQ(host.panes[4], "1ms-2ms");
  MoveMouse(histogram, CPoint(0, 50));  // left of the first bar
  EXPECT_EQ(host.panes[3], "100");
  EXPECT_EQ(host.panes[4], "");
  CString tip, range;
  int count = 0;
  histogram.ReadOut(CPoint(255, 5), &tip, &count, &range);
  EXPECT_EQ(tip, "n:100");

  histogram.SetBinWidth(0);
  // At 30 ticks a millisecond a bin of 2 ms holds 60 ticks, so the stored intervals of 45 move
  // from bar 1 to bar 0 without new spikes. The zero width set just before must not spoil this.
  histogram.SetBinWidth(2);  // 60 ticks a bin: bar 0
  EXPECT_EQ(histogram.GetBar(0)->count, 100);
  histogram.Reset();
  EXPECT_EQ(histogram.GetTotal(), 0);
  // The reset also forgets the last spike time. This spike therefore starts the clock again and
  // adds no interval, although 5 is earlier than the last time, 14500.
  histogram.AddSpike(5);
  EXPECT_EQ(histogram.GetTotal(), 0);
}

TEST_F(PreviewWindowTest, APopupShowsAfterItsDelayUnlessHiddenAndHidesAfterItsTime) {
  CPopupText popup;
  // With the right anchor the x of 300 is the right edge, so a longer text has to widen the popup
  // to the left.
  ASSERT_TRUE(popup.Create(CPoint(300, 200), &host, CPopupText::kAnchorRight));
  popup.SetWindowText("12");
  CRect small;
  popup.GetWindowRect(&small);
  EXPECT_NEAR(small.right, 300, 1);
  popup.SetWindowText("a much longer text");
  CRect large;
  popup.GetWindowRect(&large);
  EXPECT_EQ(large.right, small.right);
  EXPECT_GT(large.Width(), small.Width());
  EXPECT_EQ(popup.GetTextSize(), large.Size());

  popup.ShowAfter(150);
  popup.Hide();
  // Pumps events for 400 ms, well past the delay of 150, so a show that Hide had failed to cancel
  // would be seen.
  EXPECT_FALSE(PumpUntil([&] { return popup.IsWindowVisible() != FALSE; }, 400));
  popup.ShowAfter(10000);
  popup.ShowFor(100);  // shows at once, cancelling the pending show
  EXPECT_TRUE(popup.IsWindowVisible());
  EXPECT_TRUE(PumpUntil([&] { return !popup.IsWindowVisible(); }));
  EXPECT_FALSE(PumpUntil([&] { return popup.IsWindowVisible() != FALSE; }, 300));
}

TEST_F(PreviewWindowTest, TheTipDrawsItsPartsSideBySideFromTheLeftEdge) {
  COscToolTip tip;
  ASSERT_TRUE(tip.CreateForOwner(&host, TRUE));
  // Only the second part gets a text here, so its first pixel tells whether empty parts take up
  // room to its left.
  tip.SetText2("WWW");
  tip.SetTextColor2(RGB(0, 255, 0));
  tip.UpdateText(&host, 0);
  tip.SetWindowPos(nullptr, 0, 0, 80, 20, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  tip.UpdateWindow();
  const QImage image = tip.GetPaintedImage();
  // Text pixels are smoothed: they count by the colour they lean to.
  const auto green = [&](int x, int y) {
    const QRgb p = image.pixel(x, y);
    return qGreen(p) > 100 && qRed(p) < qGreen(p) / 2 && qBlue(p) < qGreen(p) / 2;
  };
  // Scans column by column and stops after the first one with a green pixel. If it stays at -1, no
  // text was drawn at all.
  int first = -1;
  for (int x = 0; x < image.width() && first < 0; ++x)
    for (int y = 0; y < image.height(); ++y)
      if (green(x, y)) first = x;
  EXPECT_GE(first, 0);
  EXPECT_LE(first, 2);
}

TEST_F(PreviewWindowTest, TheNumberEditTakesDigitsMinusAndBackspaceOnly) {
  CNumEdit edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 10, 110, 30), &host, 205));
  // The letters, plus, point and space are dropped. The minus is accepted in the middle too, so
  // the text is not always a valid number.
  QTest::keyClicks(edit.GetWidget(), "a+. 12-3x9");
  EXPECT_EQ(edit.GetWindowText(), "12-39");
  QTest::keyClick(edit.GetWidget(), Qt::Key_Backspace);
  EXPECT_EQ(edit.GetWindowText(), "12-3");
}

}  // namespace
}  // namespace display
