// The playback control dialog on a real X display: a paused file with its folder's list,
// a play range and a position, written to a PNG (build/tests/screenshots/tavrelgui.png)
// and checked for the play-range band along the position slider.

#include "tavrelgui/TavrelGUIDlg.h"

#include "instlib/app/OvoApp.h"
#include "instlib/qzLib.h"
#include "platform/ui/testing/UiTest.h"
#include "tavrelgui/core/tests/PlaybackTesting.h"
#include "platform/ui/testing/TextFits.h"

#include <QAbstractButton>
#include <QDir>
#include <QImage>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using tavrelgui::testing::MakeReport;
using tavrelgui::testing::ReportFields;

constexpr uint64_t Seconds(uint64_t s) { return s * 30000; }

TEST(TavrelScreenshot, DialogWithAFileAPlayRangeAndItsFolder) {
  platform::ui::testing::TestApplication();
  instlib::testing::TestInstance instance;
  COvoApp app;
  app.SetArguments({"TavrelGUI"});
  app.InitApp("TavrelGUI");
  tavrelgui::testing::StorePlayer(0, "Tavrel file player");
  const ReportFields state{.mode = 3, .flags = 3, .value = 0x0302, .name = "/data/rec/Session01.nev",
                           .length = Seconds(3725), .start = Seconds(600), .end = Seconds(2400)};
  tavrelgui::testing::StorePlaybackState(0, MakeReport(state));

  CTavrelGUIDlg dialog;
  ASSERT_TRUE(dialog.Create());
  QTest::mouseClick(dynamic_cast<QAbstractButton*>(dialog.GetDlgItem(IDC_START)->GetWidget()), Qt::LeftButton);
  for (const ReportFields& report :
       {ReportFields{.mode = 3, .flags = 1, .value = 1, .name = "Session01.nev", .length = Seconds(3725)},
        ReportFields{.mode = 3, .flags = 1, .value = 2, .name = "Session01.ns5", .length = Seconds(3725)},
        ReportFields{.mode = 3, .flags = 1, .value = 3, .name = "Session02.nev", .length = Seconds(900)},
        ReportFields{.mode = 2, .flags = 2, .value = Seconds(1500)}}) {
    const qzPKT_TAVREL packet = MakeReport(report);
    instance.Inject(&packet.header);
  }
  // Ticks go on, as the main program's do, until the dialog shows the position.
  ASSERT_TRUE(platform::ui::testing::PumpUntil([&] {
    instance.Tick();
    CString position;
    dialog.GetDlgItemText(IDC_POSITION_TEXT, position);
    return position == "00:25:00";
  }));
  QTest::qWait(200);  // let the window manager settle the frame

  const QImage shot = dialog.GetWidget()->grab().toImage();
  QDir().mkpath(VELTRANE_TEST_DIR "/screenshots");
  const QString png = VELTRANE_TEST_DIR "/screenshots/tavrelgui.png";
  ASSERT_TRUE(shot.save(png, "PNG"));
  platform::ui::testing::ExpectTextsFit(dialog.GetWidget());
  const QImage reloaded(png);
  ASSERT_EQ(reloaded.size(), shot.size());

  // The play range is drawn in the highlight colour along the slider's channel, and only
  // between its ends.
  auto* slider = dynamic_cast<QSlider*>(dialog.GetDlgItem(IDC_POSITION_SLIDER)->GetWidget());
  const QImage track = slider->grab().toImage();
  const QColor band = slider->palette().color(QPalette::Highlight);
  int banded = 0, first = track.width(), last = -1;
  for (int x = 0; x < track.width(); ++x)
    for (int y = 0; y < track.height(); ++y)
      if (track.pixelColor(x, y) == band) {
        ++banded;
        first = std::min(first, x);
        last = std::max(last, x);
      }
  EXPECT_GT(banded, 50);
  const double from = double(first) / track.width(), to = double(last) / track.width();
  EXPECT_NEAR(from, 600.0 / 3725, 0.05);
  EXPECT_NEAR(to, 2400.0 / 3725, 0.05);
  dialog.DestroyWindow();
}

}  // namespace
