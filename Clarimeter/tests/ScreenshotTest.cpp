// The signal-to-noise window on a real X display after a second of spikes of five
// units, written to build/tests/screenshots/clarimeter.png, with the mean waveforms
// checked in their cells: the background colour of the colour table, and each unit's
// line in its own colour, inside the cell.

#include "Clarimeter/tests/ClarimeterWorld.h"
#include "instlib/qzConfigImage.h"
#include "platform/ui/testing/TextFits.h"

#include <QDir>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

namespace clarimeter::testing {
namespace {

QColor TableColor(uint32_t index) {
  const qzCOLORTABLE* table = nullptr;
  qzGetColorTable(&table, 0);
  const uint32_t c = table ? table->colors[index] : 0;
  return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

TEST(ClarimeterScreenshot, FiveUnitsAfterOneSecond) {
  ClarimeterWorld world(8, 6);
  world.DefineUnit(2, 2);
  for (uint32_t c = 1; c <= 8; ++c) world.instrument.Chan(c).spkdispmax = 250;
  ASSERT_TRUE(world.Open());
  world.frame->MoveWindow(40, 40, 640, 360);
  std::vector<Packet> spikes;
  for (int i = 0; i < 20; ++i) {
    spikes.push_back(Spike(1, 1, int16_t(-400 + i), 20));
    spikes.push_back(Spike(2, 1, int16_t(300 - i * 3), -12));
    spikes.push_back(Spike(2, 2, int16_t(-100 + i * 5), 6));
    spikes.push_back(Spike(3, 1, int16_t(i % 3 * 40), 3));
    spikes.push_back(Spike(5, 1, int16_t(200), int16_t(-8 - i % 4)));
  }
  world.Feed(spikes);
  world.Heartbeats(100);
  QTest::qWait(200);  // let the window manager settle the frame

  const QImage shot = world.frame->GetWidget()->grab().toImage();
  QDir().mkpath(VELTRANE_TEST_DIR "/screenshots");
  const QString png = VELTRANE_TEST_DIR "/screenshots/clarimeter.png";
  ASSERT_TRUE(shot.save(png, "PNG"));
  platform::ui::testing::ExpectTextsFit(world.frame->GetWidget());

  // The wave cell of the first row: background colour, and the unit's line inside it.
  CRect cell;
  ASSERT_TRUE(world.List().GetSubItemRect(0, 6, LVIR_LABEL, cell));
  const QImage list = world.ListWidget()->grab().toImage();
  const QColor background = TableColor(qzCOLOR_BACKGROUND);
  const QColor line = TableColor(qzCOLOR_UNIT_FIRST + 1);
  int backgroundPixels = 0, linePixels = 0, outside = 0;
  for (int y = cell.top + 2; y < cell.bottom - 1; ++y)
    for (int x = cell.left + 1; x < cell.right - 1; ++x) {
      const QColor pixel = list.pixelColor(x, y);
      backgroundPixels += pixel == background;
      linePixels += pixel == line;
    }
  // Beside the cell (the text column before it) no line colour.
  for (int y = cell.top + 2; y < cell.bottom - 1; ++y)
    for (int x = cell.left - 20; x < cell.left - 2; ++x) outside += list.pixelColor(x, y) == line;
  EXPECT_GT(backgroundPixels, cell.Width() * cell.Height() / 2);
  EXPECT_GT(linePixels, cell.Width() / 2) << "a line across the cell";
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(world.Cell(0, 2), "20");
}

}  // namespace
}  // namespace clarimeter::testing
