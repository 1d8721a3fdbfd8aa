// The modulation window on a real X display after the first refresh of five units with
// different firing patterns, written to build/tests/screenshots/modulation.png, with the
// histogram cells checked: the window colour, grey bin lines and red bars inside the
// cell, the tallest bar of a unit whose samples all fell in one bin reaching the cell's
// top.

#include "Modulation/SettingsDialogs.h"
#include "Modulation/tests/ModulationWorld.h"
#include "platform/ui/testing/TextFits.h"

#include <QDir>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

namespace modulation::testing {
namespace {

TEST(ModulationScreenshot, FiveUnitsAfterTheFirstRefresh) {
  ModulationWorld world(8, 6);
  world.DefineUnit(2, 2);
  ASSERT_TRUE(world.Open());
  world.frame->MoveWindow(40, 40, 760, 300);
  for (int slot = 0; slot < 4; ++slot) world.Slot({{1, 1}}, 2);
  // Channel 1 steady at 40 Hz; the others rise and fall with the slot number.
  for (int slot = 0; slot < 20; ++slot) {
    std::vector<Packet> packets;
    for (int i = 0; i < 2; ++i) packets.push_back(Spike(1, 1));
    for (int i = 0; i < slot % 5; ++i) packets.push_back(Spike(2, 1));
    for (int i = 0; i < (slot / 4) % 3; ++i) packets.push_back(Spike(2, 2));
    for (int i = 0; i < slot % 3; ++i) packets.push_back(Spike(3, 1));
    for (int i = 0; i < (slot * 7) % 4; ++i) packets.push_back(Spike(5, 1));
    for (int h = 0; h < 5; ++h) packets.push_back(Heartbeat());
    world.Feed(packets);
  }
  ASSERT_FALSE(world.Index().empty());
  QTest::qWait(200);  // let the window manager settle the frame

  const QImage shot = world.frame->GetWidget()->grab().toImage();
  QDir().mkpath(VELTRANE_TEST_DIR "/screenshots");
  ASSERT_TRUE(shot.save(VELTRANE_TEST_DIR "/screenshots/modulation.png", "PNG"));
  platform::ui::testing::ExpectTextsFit(world.frame->GetWidget());

  // The first row: every sample in bin 8 (40 Hz in 10 bins of 5 Hz): one bar over the
  // cell's height, grey lines at the other bins.
  CRect cell;
  ASSERT_TRUE(world.List().GetSubItemRect(0, 3, LVIR_LABEL, cell));
  const QImage list = world.ListWidget()->grab().toImage();
  const QColor red(255, 0, 0), grey(224, 224, 224);
  int redPixels = 0, greyPixels = 0, redTop = cell.bottom, outside = 0;
  for (int y = cell.top; y < cell.bottom; ++y)
    for (int x = cell.left; x < cell.right; ++x) {
      const QColor pixel = list.pixelColor(x, y);
      if (pixel == red) {
        ++redPixels;
        redTop = std::min(redTop, y);
      }
      greyPixels += pixel == grey;
    }
  for (int y = cell.top; y < cell.bottom; ++y)
    for (int x = cell.left - 30; x < cell.left - 2; ++x) outside += list.pixelColor(x, y) == red;
  const int binWidth = cell.Width() / 10;
  EXPECT_GT(redPixels, binWidth * (cell.Height() - 4) / 2) << "one bar";
  EXPECT_LT(redPixels, binWidth * cell.Height() + cell.Height()) << "only one bar";
  EXPECT_LE(redTop, cell.top + 1) << "the largest count reaches the top";
  EXPECT_GT(greyPixels, 8 * (cell.Height() - 2)) << "the other bins' lines";
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(world.Cell(0, 2), "0.00");
}

// The settings dialogs as they open from the menu, each written to a PNG: every text,
// the caption in the title bar among them, shows whole.
TEST(ModulationScreenshot, TheSettingsDialogsShowTheirTextsWhole) {
  ModulationWorld world(8, 6);
  ASSERT_TRUE(world.Open());
  CDlgFrequencyRange range(world.frame.get());
  CDlgRangeWarning warning(world.frame.get());
  CDlgWindowCount windows(world.frame.get());
  QDir().mkpath(VELTRANE_TEST_DIR "/screenshots");
  for (auto [dialog, name] : {std::pair<CDialog*, const char*>{&range, "modulation_range.png"},
                              std::pair<CDialog*, const char*>{&warning, "modulation_warning.png"},
                              std::pair<CDialog*, const char*>{&windows, "modulation_windows.png"}}) {
    ASSERT_TRUE(dialog->Create());
    QTest::qWait(100);
    ASSERT_TRUE(dialog->GetWidget()->grab().toImage().save(QString(VELTRANE_TEST_DIR "/screenshots/") + name, "PNG"));
    platform::ui::testing::ExpectTextsFit(dialog->GetWidget());
    dialog->DestroyWindow();
  }
}

}  // namespace
}  // namespace modulation::testing
