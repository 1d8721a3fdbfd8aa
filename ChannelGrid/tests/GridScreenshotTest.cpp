// The grid of 96 channels on a real X display: a map with a hole, a selection, a label
// font raised, written to a PNG for a person to look at.
#include "ChannelGrid/GridResource.h"
#include "ChannelGrid/tests/GridTesting.h"

#include "platform/ui/testing/UiTest.h"
#include "platform/ui/testing/TextFits.h"

#include <gtest/gtest.h>

#include <QScreen>
#include <QWidget>

namespace grid {
namespace {

TEST(GridScreenshot, NinetySixCellsWithASelection) {
  platform::ui::testing::TestApplication();
  instlib::testing::TestInstance instance;
  testing::FillFrontEndChannels(instance, 1, 96);
  testing::GridFrame frame(960, 600);
  testing::TestGrid& grid = *frame.grid;
  grid.SendMessage(WM_COMMAND, ID_TITLE_LARGER);
  grid.SendMessage(WM_COMMAND, ID_TITLE_LARGER);
  grid.model().Click(18, false, false);
  grid.model().Click(36, false, true);
  grid.SyncCells();
  for (uint32_t index = 0; index < 96; ++index) grid.Cell(index)->UpdateWindow();
  platform::ui::testing::PumpUntil([&] { return frame.frame.GetWidget()->isVisible(); });
  QCoreApplication::processEvents();

  const QImage shot = frame.frame.GetWidget()->grab().toImage();
  const std::string path = std::string(VELTRANE_TEST_DIR) + "/channel_grid_screenshot.png";
  ASSERT_TRUE(shot.save(QString::fromStdString(path)));
  platform::ui::testing::ExpectTextsFit(frame.frame.GetWidget());
  EXPECT_EQ(shot.width(), 960);
  EXPECT_EQ(grid.model().SelectedChannels(), (std::vector<uint32_t>{18, 19, 20, 34, 35, 36}));
}

}  // namespace
}  // namespace grid
