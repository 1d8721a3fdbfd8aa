// The raster window on a real X display after a few seconds of spikes, continuous
// samples, digital events and a comment, in sweep mode with one line per channel and in
// scrolling mode with split lines; written to build/tests/screenshots/raster-sweep.png
// and raster-scroll.png, with the colours of the marks and bars checked.

#include "Raster/tests/RasterWorld.h"
#include "instlib/qzConfigImage.h"
#include "platform/ui/testing/TextFits.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace raster::testing {
namespace {

QColor TableColor(uint32_t index) {
  const qzCOLORTABLE* table = nullptr;
  qzGetColorTable(&table, 0);
  const uint32_t c = table ? table->colors[index] : 0;
  return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

Packet CommentPacket(const char* text) {
  Packet packet = instlib::testing::MakePacket(qzCHID_CONFIG, 0x31, 36);
  std::memcpy(reinterpret_cast<char*>(packet.data()) + 32, text, std::strlen(text) + 1);
  return packet;
}

Packet DigitalEvent(uint32_t channel, uint32_t changed) {
  return instlib::testing::MakePacket(uint16_t(channel), 0, 3, {changed, changed, 1}, 0, 0);
}

// `columns` columns of activity: bursts of units 1-3 on the front ends, a slow wave on
// the sampled channels, events on the digital input, one comment.
std::vector<Packet> Activity(RasterWorld& world, int columns, int seed) {
  std::vector<Packet> packets;
  for (int j = 0; j < columns; ++j) {
    const int t = j + seed;
    for (uint32_t c = 1; c <= 4; ++c)
      if ((t * int(c) * 7 + int(c)) % 11 < 3) packets.push_back(SpikePacket(c, uint16_t((t / 17 + c) % 4)));
    for (int s = 0; s < 3; ++s) {
      const double phase = (t * 3 + s) * 0.05;
      packets.push_back(GroupPacket(int16_t(6000 * std::sin(phase)), int16_t(3000 * std::sin(phase * 2.3) + 800 * s)));
    }
    if (t % 23 == 0) packets.push_back(DigitalEvent(world.digital, 1u << (t / 23 % 4)));
    if (j == columns / 2) packets.push_back(CommentPacket("stimulus on"));
    packets.push_back(HeartbeatPacket());
  }
  return packets;
}

TEST(RasterScreenshot, SweepAndScrollModes) {
  RasterWorld world;
  ASSERT_TRUE(world.Open(760, 420));
  world.frame->MoveWindow(40, 40, 760, 420);
  world.View().SetRate(1);
  // Larger lines so the marks show.
  world.Model().SelectAll();
  world.Model().SetLineSizes(5);
  world.Feed(Activity(world, 420, 0));
  QTest::qWait(200);
  QDir().mkpath(VELTRANE_TEST_DIR "/screenshots");
  const QImage sweep = world.frame->GetWidget()->grab().toImage();
  ASSERT_TRUE(sweep.save(VELTRANE_TEST_DIR "/screenshots/raster-sweep.png", "PNG"));
  platform::ui::testing::ExpectTextsFit(world.frame->GetWidget());

  // The view's own image: unit marks and continuous bars in their table colours.
  const QImage view = world.View().Surface().Image();
  int unitPixels = 0, wavePixels = 0;
  const QColor unit1 = TableColor(qzCOLOR_UNIT_FIRST + 1), wave = TableColor(qzCOLOR_BACKGROUND + 4);
  for (int y = 0; y < view.height(); ++y)
    for (int x = world.View().LabelWidth(); x < view.width(); ++x) {
      unitPixels += view.pixelColor(x, y).rgb() == unit1.rgb();
      wavePixels += view.pixelColor(x, y).rgb() == wave.rgb();
    }
  EXPECT_GT(unitPixels, 20);
  EXPECT_GT(wavePixels, 200);
  EXPECT_EQ(view.pixelColor(1, 1).rgb(), TableColor(qzCOLOR_BACKGROUND).rgb());

  world.frame->PlaybackBar().GetToolBarCtrl().CheckButton(ID_SCROLL, TRUE);
  world.Command(ID_SCROLL);
  world.frame->PlaybackBar().GetToolBarCtrl().CheckButton(ID_SPLIT, TRUE);
  world.Command(ID_SPLIT);
  ASSERT_TRUE(world.Model().Scrolling());
  ASSERT_FALSE(world.Model().SingleLine());
  world.Feed(Activity(world, 900, 7));
  QTest::qWait(200);
  EXPECT_EQ(world.Model().Column(), world.Model().DataColumns() - 1);
  // The closed columns moved left into the whole data area.
  const QImage shifted = world.View().Surface().Image();
  int drawn = 0;
  for (int y = 0; y < shifted.height(); ++y)
    for (int x = world.View().LabelWidth() + 5; x < shifted.width(); x += 5)
      drawn += shifted.pixel(x, y) != shifted.pixel(1, 1);
  EXPECT_GT(drawn, 1000);
  const QImage scroll = world.frame->GetWidget()->grab().toImage();
  ASSERT_TRUE(scroll.save(VELTRANE_TEST_DIR "/screenshots/raster-scroll.png", "PNG"));
}

// What the X display shows of the view, pixel for pixel as the view keeps it, once the
// view has shown its changes: columns closing one by one repaint only their strips, and
// those strips put together on the screen make the whole picture, in sweep and in
// scrolling mode.
TEST(RasterScreenshot, TheScreenShowsTheKeptPixelsAfterColumnsRepaintTheirStrips) {
  RasterWorld world;
  ASSERT_TRUE(world.Open(760, 420));
  world.frame->MoveWindow(40, 40, 760, 420);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(world.frame->GetWidget()));
  world.View().SetRate(1);
  world.Model().SelectAll();
  world.Model().SetLineSizes(5);
  QWidget* view = world.View().GetWidget();
  auto shown = [&] {
    const QPoint at = view->mapToGlobal(QPoint(0, 0));
    const QImage kept = world.View().Surface().Image().convertToFormat(QImage::Format_RGB32);
    const QImage screen = QGuiApplication::primaryScreen()
                              ->grabWindow(0, at.x(), at.y(), kept.width(), kept.height())
                              .toImage()
                              .convertToFormat(QImage::Format_RGB32);
    return screen == kept;
  };
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    if (round == 2) {
      world.frame->PlaybackBar().GetToolBarCtrl().CheckButton(ID_SCROLL, TRUE);
      world.Command(ID_SCROLL);
      ASSERT_TRUE(world.Model().Scrolling());
    }
    world.Feed(Activity(world, 400, round * 5));
    EXPECT_TRUE(platform::ui::testing::PumpUntil(shown));
  }
}

// A frame wide enough for the three tool bars shows them on one row: playback, channel,
// level of criticality; written to build/tests/screenshots/raster-toolbars.png.
TEST(RasterScreenshot, ToolBarsShareOneRow) {
  RasterWorld world;
  CMainFrame& frame = *world.frame;
  ASSERT_TRUE(world.Open(1250, 300));
  frame.MoveWindow(10, 40, 1250, 300);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.GetWidget()));
  const int needed =
      frame.PlaybackBar().GetBarWidth() + frame.ChannelBar().GetBarWidth() + frame.LevelBar().GetBarWidth();
  ASSERT_LE(needed, frame.GetWidget()->width()) << "the screen is wide enough for the three bars";
  QTest::qWait(200);
  CRect playback, channel, level;
  frame.PlaybackBar().GetWindowRect(&playback);
  frame.ChannelBar().GetWindowRect(&channel);
  frame.LevelBar().GetWindowRect(&level);
  EXPECT_EQ(channel.top, playback.top);
  EXPECT_EQ(level.top, playback.top);
  EXPECT_EQ(channel.left, playback.right);
  EXPECT_EQ(level.left, channel.right);
  QDir().mkpath(VELTRANE_TEST_DIR "/screenshots");
  ASSERT_TRUE(frame.GetWidget()->grab().toImage().save(VELTRANE_TEST_DIR "/screenshots/raster-toolbars.png", "PNG"));
}

}  // namespace
}  // namespace raster::testing
