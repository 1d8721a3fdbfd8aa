// "Thresholding" on a real X display halfway through a noise collection, written to a
// PNG (build/tests/screenshots/levelgate.png) and checked for the bar's filled half.

#include "Levelgate/DlgLevelgate.h"

#include "instlib/app/OvoApp.h"
#include "instlib/qzLib.h"
#include "platform/ui/testing/UiTest.h"
#include "utilities/testing/SmallInstrument.h"
#include "platform/ui/testing/TextFits.h"

#include <QAbstractButton>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QProgressBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(LevelgateScreenshot, HalfwayThroughTheCollection) {
  platform::ui::testing::TestApplication();
  instlib::testing::TestInstance instance;
  utilities::testing::SmallInstrument instrument(instance);
  std::vector<uint32_t> channels;
  for (int i = 0; i < 41; ++i) channels.push_back(instrument.AddFrontEnd());
  COvoApp app;
  app.SetArguments({"Levelgate"});
  app.InitApp("Levelgate");
  platform::ui::testing::MessageBoxRecorder boxes({IDYES});

  CDlgLevelgate dialog;
  ASSERT_TRUE(dialog.Create());
  QTest::mouseClick(dynamic_cast<QAbstractButton*>(dialog.GetDlgItem(IDC_SET_ALL)->GetWidget()), Qt::LeftButton);
  auto* bar = dynamic_cast<QProgressBar*>(dialog.GetDlgItem(IDC_PROGRESS)->GetWidget());
  ASSERT_EQ(bar->maximum(), 4100);
  // 50 previews of each channel: 2050 readings, one step of 2000.
  for (int round = 0; round < 50; ++round)
    for (uint32_t channel : channels) instance.Inject(utilities::testing::Preview(channel, 100));
  ASSERT_TRUE(platform::ui::testing::PumpUntil([&] {
    instance.Tick();
    return bar->value() == 2000;
  }));
  QTest::qWait(200);  // let the window manager settle the frame

  const QImage shot = dialog.GetWidget()->grab().toImage();
  QDir().mkpath(VELTRANE_TEST_DIR "/screenshots");
  const QString png = VELTRANE_TEST_DIR "/screenshots/levelgate.png";
  ASSERT_TRUE(shot.save(png, "PNG"));
  platform::ui::testing::ExpectTextsFit(dialog.GetWidget());
  ASSERT_EQ(QImage(png).size(), shot.size());

  // The bar is filled (in a shade of the highlight colour, as the style draws it) up to
  // about half its width: the filled pixels lean to blue, the empty track does not.
  const QImage track = bar->grab().toImage();
  int last = -1;
  for (int x = 0; x < track.width(); ++x) {
    const QColor pixel = track.pixelColor(x, track.height() / 2);
    if (pixel.blue() > pixel.red() + 60) last = x;
  }
  EXPECT_NEAR(double(last) / track.width(), 2000.0 / 4100, 0.06);
  EXPECT_FALSE(dialog.GetDlgItem(IDC_SET_ALL)->IsWindowEnabled());
  dialog.DestroyWindow();
}

}  // namespace
