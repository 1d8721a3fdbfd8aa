// The rate map on a real X display: a patch of firing electrodes on a 96-electrode array,
// written to a PNG (build/tests/screenshots/heatgrid.png) and checked for the colours at
// the hottest and a silent electrode.

#include "Heatgrid/tests/HeatgridWorld.h"

#include "Heatgrid/core/RateScales.h"
#include "platform/ui/testing/TextFits.h"

#include <QDir>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace heatgrid {
namespace {

using testing::HeatgridWorld;

TEST(HeatgridScreenshot, APatchOfFiringElectrodes) {
  HeatgridWorld world;
  CHeatgridDlg& dialog = world.Open();
  auto* maxScale = dialog.GetDlgItem(IDC_MAX_SCALE_SLIDER)->GetWidget();
  for (int k = 0; k < 3; ++k) QTest::keyClick(maxScale, Qt::Key_Right);
  ASSERT_EQ(dialog.MaxScale(), 63.0);
  // Packets per interval: 6 at electrode (5, 3), falling off around it.
  std::vector<uint32_t> spikes(96);
  for (uint32_t j = 0; j < 96; ++j) {
    const double dx = double(j % 16) - 5, dy = double(j / 16) - 3;
    spikes[j] = uint32_t(std::lround(6 * std::exp(-(dx * dx + dy * dy) / 10)));
  }
  const uint32_t hottest = 3 * 16 + 5;
  ASSERT_TRUE(world.RateReaches(hottest, 59, spikes));
  QTest::qWait(200);  // let the window manager settle the frame

  const QImage shot = dialog.GetWidget()->grab().toImage();
  QDir().mkpath(VELTRANE_TEST_DIR "/screenshots");
  const QString png = VELTRANE_TEST_DIR "/screenshots/heatgrid.png";
  ASSERT_TRUE(shot.save(png, "PNG"));
  platform::ui::testing::ExpectTextsFit(dialog.GetWidget());

  CActivityWnd& grid = dialog.ActivityWindow();
  const QImage map = grid.GetWidget()->grab().toImage();
  const auto centre = [&](int column, int row) {
    const auto& r = grid.Grid().Rects()[*grid.Grid().ElectrodeCell({column, row})];
    return map.pixelColor((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  };
  const Rgb hot = ColourAt(RateColourIndex(dialog.Rates().Rates()[hottest], 63, 1.0));
  EXPECT_EQ(centre(5, 3), QColor(hot.red, hot.green, hot.blue));
  // Red, darker or with a touch of orange as the rate moved since it peaked.
  EXPECT_GT(hot.red, 2 * hot.green);
  EXPECT_EQ(hot.blue, 0);
  EXPECT_EQ(centre(15, 0), QColor(0, 0, 128));  // silent: the lowest
  dialog.DestroyWindow();
}

}  // namespace
}  // namespace heatgrid
