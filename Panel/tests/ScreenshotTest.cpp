// The panel window on a real X display after a burst of spikes of several units, with
// impedance texts and one disabled channel, and the magnifier over a small cell; written
// to build/tests/screenshots/panel.png and panel-magnified.png, with the colours of the
// spikes and the cross checked. The context menu with its pictures, open over the cells,
// goes to panel-context-menu.png. The X display shows each cell's spikes as the cell
// keeps them once their frame has been drawn.

#include "ChannelGrid/impedance/ValuesFile.h"
#include "Panel/tests/PanelWorld.h"
#include "platform/ui/testing/TextFits.h"

#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QImage>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace panel::testing {
namespace {

QColor Colour(uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// A spike shape of a unit: a trough and a peak of its own size, some beyond the cell.
std::vector<int16_t> Shape(int unit, int variant) {
  std::vector<int16_t> samples(kSpikeLength);
  for (uint32_t i = 0; i < kSpikeLength; ++i) {
    const double t = double(i) / (kSpikeLength - 1);
    const double a = 60.0 * (unit + 1) + 7.0 * variant;
    samples[i] = int16_t(-a * std::exp(-std::pow((t - 0.3) * 6, 2)) + 0.6 * a * std::exp(-std::pow((t - 0.6) * 5, 2)));
  }
  return samples;
}

TEST(PanelScreenshot, CellsWithSpikesTextsAndTheMagnifier) {
  PanelWorld world(16);
  world.app.WriteProfileInt("General", "FontSize", 3);
  ASSERT_TRUE(world.Open(760, 560));
  world.frame->MoveWindow(40, 40, 760, 560);
  std::vector<impedance::ValuesFileRow> rows;
  for (int c = 1; c <= 16; ++c) rows.push_back({"elec" + std::to_string(c), std::to_string(90 + 13 * c) + " kOhm"});
  const std::string path = world.instance.environment().folder() + "/values.txt";
  ASSERT_TRUE(impedance::WriteValuesFile(path, impedance::ValuesFileText({}, rows)));
  world.View().ShowImpedancesFrom(path);
  world.Command(grid::ID_REFRESH_SCREEN);
  // Spikes drawn before the window is exposed would go with that first paint.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(world.frame->GetWidget()));
  QTest::qWait(300);
  std::vector<Packet> packets;
  for (int k = 0; k < 40; ++k)
    for (uint32_t c = 1; c <= 16; ++c) packets.push_back(SpikePacket(c, uint16_t((k + c) % 4), Shape((k + c) % 4, k % 5)));
  world.Feed(packets);
  QTest::qWait(200);
  QDir().mkpath(VELTRANE_TEST_DIR "/screenshots");
  const QImage shot = world.frame->GetWidget()->grab().toImage();
  ASSERT_TRUE(shot.save(VELTRANE_TEST_DIR "/screenshots/panel.png", "PNG"));
  platform::ui::testing::ExpectTextsFit(world.frame->GetWidget());

  const QImage cell = world.CellImage(1);
  const QColor unit1 = Colour(qzDefaultColorTable.colors[qzCOLOR_UNIT_FIRST + 1]);
  int unitPixels = 0;
  for (int y = 0; y < cell.height(); ++y)
    for (int x = 0; x < cell.width(); ++x) unitPixels += cell.pixelColor(x, y).rgb() == unit1.rgb();
  EXPECT_GT(unitPixels, 10);
  // Channel 3 has spike extraction off: its cross in dark red.
  const QImage disabled = world.CellImage(3);
  EXPECT_EQ(disabled.pixelColor(disabled.width() / 2, disabled.height() / 2).rgb(), QColor(82, 16, 8).rgb());

  // The magnifier over a small cell shows that cell's spikes at once.
  world.View().magnify = true;
  world.View().popupLabels = false;
  world.frame->MoveWindow(40, 40, 420, 330);
  QTest::qWait(100);
  world.Feed(packets);
  QTest::qWait(100);
  grid::GridCell& small = *world.View().Cell(5);
  small.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
  QTest::qWait(200);
  ASSERT_TRUE(world.View().Magnifier().IsWindowVisible());
  const QImage magnified = world.View().Magnifier().GetPaintedImage();
  ASSERT_TRUE(magnified.save(VELTRANE_TEST_DIR "/screenshots/panel-magnified.png", "PNG"));
  const QImage frame = world.frame->GetWidget()->grab().toImage();
  ASSERT_TRUE(frame.save(VELTRANE_TEST_DIR "/screenshots/panel-small.png", "PNG"));
  int drawn = 0;
  for (int y = 0; y < magnified.height(); ++y)
    for (int x = 0; x < magnified.width(); ++x)
      drawn += magnified.pixelColor(x, y).rgb() != Colour(qzDefaultColorTable.colors[qzCOLOR_BACKGROUND]).rgb();
  EXPECT_GT(drawn, 100);
}

// Rounds of spikes on some cells and then on others: after each frame the X display
// shows every cell pixel for pixel as the cell keeps it, also the cells that got no
// spike in that round.
TEST(PanelScreenshot, TheScreenShowsWhatEveryCellKeepsAfterEachFrame) {
  PanelWorld world(16);
  ASSERT_TRUE(world.Open(760, 560));
  world.frame->MoveWindow(40, 40, 760, 560);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(world.frame->GetWidget()));
  auto shownAsKept = [&] {
    for (uint32_t c = 1; c <= 16; ++c) {
      QWidget* cell = world.View().Cell(c - 1)->GetWidget();
      const QImage kept = world.CellImage(c).convertToFormat(QImage::Format_RGB32);
      const QPoint at = cell->mapToGlobal(QPoint(0, 0));
      const QImage screen = QGuiApplication::primaryScreen()
                                ->grabWindow(0, at.x(), at.y(), kept.width(), kept.height())
                                .toImage()
                                .convertToFormat(QImage::Format_RGB32);
      if (screen != kept) return false;
    }
    return true;
  };
  ASSERT_TRUE(platform::ui::testing::PumpUntil(shownAsKept));
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    std::vector<Packet> packets;
    for (int k = 0; k < 6; ++k)
      for (uint32_t c = 1 + round % 2; c <= 16; c += 1 + round % 3)
        packets.push_back(SpikePacket(c, uint16_t((k + c + round) % 4), Shape((k + c) % 4, k + round)));
    const QImage before = world.CellImage(2);
    world.Feed(packets);
    EXPECT_TRUE(platform::ui::testing::PumpUntil(shownAsKept));
    if (round == 1) {
      EXPECT_NE(world.CellImage(2), before);
    }
  }
}

TEST(PanelScreenshot, TheContextMenuShowsItsPictures) {
  PanelWorld world(16);
  ASSERT_TRUE(world.Open(560, 420));
  world.frame->MoveWindow(40, 40, 560, 420);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(world.frame->GetWidget()));
  std::unique_ptr<CMenu> menu = world.View().BuildContextMenu(CPoint(120, 120));
  QMenu* popup = menu->GetSubMenu(0)->GetQMenu();
  popup->popup(QPoint(120, 120));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
  QDir().mkpath(VELTRANE_TEST_DIR "/screenshots");
  const QImage shot = popup->grab().toImage();
  popup->hide();
  ASSERT_TRUE(shot.save(VELTRANE_TEST_DIR "/screenshots/panel-context-menu.png", "PNG"));
  // The open folder of "Load Mapfile..." and the green spike of "Open Neural Channel...".
  int folder = 0, spike = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      folder += shot.pixelColor(x, y).rgb() == QColor(192, 160, 0).rgb();
      spike += shot.pixelColor(x, y).rgb() == QColor(0, 128, 0).rgb();
    }
  EXPECT_GT(folder, 50);
  EXPECT_GT(spike, 10);
}

}  // namespace
}  // namespace panel::testing
