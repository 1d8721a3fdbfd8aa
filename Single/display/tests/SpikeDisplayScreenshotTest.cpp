// The spike windows on a real X display: a host with spikes of five units in the
// all-units window (grid, threshold, hoops) and in one window per unit, written to a PNG.
#include "Single/display/CHistogramWnd.h"
#include "Single/display/CSpkEditDisp.h"
#include "Single/display/CStripDisp.h"
#include "Single/display/core/tests/FakeSpikeCache.h"
#include "Single/display/tests/DisplayTestHost.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/ui/testing/UiTest.h"
#include "platform/ui/testing/TextFits.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <cmath>

namespace display {
namespace {

using platform::ui::testing::PumpUntil;
using platform::ui::testing::TestApplication;
using testing::CTestHost;
using testing::FakeSpikeCache;
using testing::Rgb;

// A spike of unit u: a trough and a peak whose sizes and places differ per unit.
int SpikeSample(int unit, int i, int jitter) {
  // Time is counted from the trough, which lies at sample 12 + unit: 13 for unit 1 and 17 for unit
  // 5.
  const double t = i - 12.0 - unit;
  const double trough = -(300.0 + 120 * unit + jitter) * std::exp(-t * t / 8.0);
  // The peak follows 8 samples after the trough and shrinks as the unit number grows, from 390 for
  // unit 1 to 150 for unit 5, while the trough deepens from 420 to 900 before jitter.
  const double peak = (150.0 + 60 * (5 - unit)) * std::exp(-(t - 8) * (t - 8) / 30.0);
  return int(trough + peak);
}

TEST(SpikeDisplayScreenshot, FiveUnitsWithGridThresholdAndHoops) {
  TestApplication();
  platform::testing::TestEnvironment env;
  FakeSpikeCache fake;
  // The units take turns, so each gets 80 of the 400 spikes. The jitter runs through 0 to 79 by a
  // fixed rule, which keeps the picture the same from run to run.
  for (int i = 0; i < 400; ++i) {
    const int unit = 1 + i % 5;
    fake.Add(uint16_t(unit), 48, [&](int s) { return SpikeSample(unit, s, (i * 37) % 80); });
  }

  CTestHost host;
  ASSERT_TRUE(host.Create(640, 440));
  CSpkEditDisp all;
  ASSERT_TRUE(all.CreateEx(0, "All units", WS_CHILD | WS_VISIBLE, CRect(10, 10, 410, 290), &host, 100));
  CSpkDisp units[5];
  // Each window is 80 pixels high and starts 84 below the one before, so the fifth ends at row
  // 426, inside the host's 440.
  for (int u = 0; u < 5; ++u)
    ASSERT_TRUE(units[u].CreateEx(0, ("Unit " + std::to_string(u + 1)).c_str(), WS_CHILD | WS_VISIBLE,
                                  CRect(420, 10 + 84 * u, 630, 90 + 84 * u), &host, UINT(101 + u)));
  // The position in this array is also the unit number, with the all-units window at 0. The mask
  // 1u << w below relies on that order.
  CSpkDisp* windows[] = {&all, &units[0], &units[1], &units[2], &units[3], &units[4]};
  for (int w = 0; w < 6; ++w) {
    CSpkDisp& window = *windows[w];
    window.SetColorTable(&host.colours);
    window.SetPens(host.pens, &host.noisePen);
    window.SetUnitMask(w == 0 ? 0xFFFF : 1u << w);
    window.SetScale(1000, 250);
    window.SetSpikeLength(48);
    window.SetSpikeCache(fake.cache.get());
    // As many as the cache was given, so a repaint can draw every spike.
    window.m_nRedrawCount = 400;
  }
  all.ShowGrid(TRUE);
  all.SetThreshold(-250);
  // Bits 1 to 5 are set for units 1 to 5; bit 0, the unclassified spikes, gets no hoops.
  all.SetHoopEditMask(0b111110, TRUE);
  for (int u = 0; u < 5; ++u) {
    // Row u of the hoops belongs to unit u + 1. The hoop stands one sample before that unit's
    // trough; for unit 1 it is at sample 12 and runs from -360 to -180.
    all.Hoops()[size_t(u)][0] = Hoop{1, int16_t(12 + u), -(300 + 120 * u) - 60, -(300 + 120 * u) + 120};
  }
  // A second hoop for unit 1, on its peak: the spike is at about 169 at sample 26, between 80 and
  // 260.
  all.Hoops()[0][1] = Hoop{1, 26, 80, 260};

  CStripDisp strip;
  ASSERT_TRUE(strip.CreateEx(0, "", WS_CHILD | WS_VISIBLE, CRect(10, 300, 410, 360), &host, 110));
  strip.SetColorTable(&host.colours);
  strip.SetScale(1000, 250);
  CHistogramWnd histogram;
  ASSERT_TRUE(histogram.CreateEx(0, "", WS_CHILD | WS_VISIBLE, CRect(10, 370, 410, 430), &host, 111));
  histogram.SetHistoryLength(100);

  QWidget* window = host.GetWidget();
  // The windows must be on screen and painted at full width before anything is drawn into them or
  // read from them.
  ASSERT_TRUE(PumpUntil([&] { return window->isVisible() && all.GetPaintedImage().width() == 400; }));
  for (CSpkDisp* display : windows) display->RedrawWindow();
  for (int i = 0; i < 400; ++i) {
    const int unit = 1 + i % 5;
    qzPKT_PREVIEW preview{};
    preview.spikeMin = int16_t(-200 - (i * 7) % 500);
    preview.spikeMax = int16_t(100 + (i * 11) % 300);
    // Every ninth preview carries a unit. As 9 and 5 share no factor, these go through all five
    // units instead of repeating one.
    preview.unitMask = i % 9 == 0 ? 1u << unit : 0;
    strip.AddPreview(&preview, i % 50 == 0);
  }
  uint64_t time = 0;
  histogram.AddSpike(time);
  // Intervals of 3 to 19 ms at 30 ticks a millisecond, so that several bars are filled.
  for (int i = 0; i < 100; ++i) histogram.AddSpike(time += 30 * (3 + (i * i) % 17));
  // Lets pending paints finish before the host is grabbed.
  QCoreApplication::processEvents();

  const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_TRUE(shot.save(VELTRANE_TEST_DIR "/spike_display_windows.png"));
  platform::ui::testing::ExpectTextsFit(window);

  // The grid's right-most line and the threshold line, as they lie in the shot.
  const ScalingGeometry& g = all.Geometry();
  const QRgb grid = Rgb(host.colours.colors[50]);
  // Host coordinates: 10 is the window's left edge in the host and 2 the plot's left edge in the
  // window.
  const int gridX = 10 + 2 + g.plotWidth;
  EXPECT_EQ(shot.pixel(gridX, 10 + 20) | 0xFF000000u, grid);  // above the add boxes
  EXPECT_EQ(shot.pixel(10 + 2 + g.plotWidth / 2, 10 + g.middle + g.halfHeight) | 0xFF000000u, grid);
  const QRgb threshold = Rgb(host.colours.colors[55]);
  // RowOf counts from the window's top, which lies 10 rows down in the host.
  const int thresholdRow = 10 + g.RowOf(-250);
  int thresholdPixels = 0;
  for (int x = 10; x < 410; ++x) thresholdPixels += (shot.pixel(x, thresholdRow) | 0xFF000000u) == threshold;
  EXPECT_GE(thresholdPixels, g.plotWidth - 20);  // all but where hoops cross it
  // Every unit's colour shows in its own window.
  for (int u = 1; u <= 5; ++u) {
    // Reads the window's own image rather than the shot, so the pixels of the all-units window
    // can't count for it.
    const QImage own = units[u - 1].GetPaintedImage();
    int pixels = 0;
    for (int y = 0; y < own.height(); ++y)
      for (int x = 0; x < own.width(); ++x) pixels += (own.pixel(x, y) | 0xFF000000u) == Rgb(host.colours.colors[57 + u]);
    EXPECT_GT(pixels, 50) << "unit " << u;
  }
}

}  // namespace
}  // namespace display
