// The recording window on a real X display, in both layouts while recording: written to
// the tests folder as PNG files to be looked at.

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include "File/FileDlg.h"
#include "File/FileResource.h"
#include "File/core/tests/RecorderTestSupport.h"
#include "platform/ui/testing/UiTest.h"
#include "platform/ui/testing/TextFits.h"

namespace {

using filecore::Layout;
using platform::ui::testing::PumpUntil;

void Shoot(Layout layout, const char* file) {
  instlib::testing::TestInstance instance;
  filecore::testing::FillSmallInstrument(instance);
  filecore::FileSettings settings;
  settings.filePath = settings.folderPath = instance.environment().folder() + "/data";
  filecore::RecorderSetup setup;
  setup.layout = layout;
  setup.cartType = "research";
  filecore::RecorderServices services = filecore::DefaultRecorderServices();
  services.writeConfiguration = [](const std::string&, std::function<void(bool)> done) { done(true); };
  services.saveSortingRules = [](const std::string&, ConfigMessages&) { return true; };
  CFileDlg window(setup, settings, filecore::FileCommandLine{}, services);
  ASSERT_TRUE(window.Create(nullptr));
  window.SetDlgItemText(IDC_DESCRIPTION, "Screenshot of a recording");
  window.GetRecorder().OnStartButton();
  ASSERT_TRUE(window.GetRecorder().Recording());
  uint64_t time = 3000;
  for (int k = 0; k < 150; ++k) {
    for (int f = 0; f < 300; ++f) instance.Inject(filecore::testing::GroupFrame(5, time + f));
    time += 300;
    instance.Inject(filecore::testing::Heartbeat(time));
    instance.Tick();
  }
  ASSERT_TRUE(PumpUntil([&] {
    instance.Tick();
    return window.GetRecorder().RecordedHeartbeats() >= 150;
  }));
  window.SendMessage(WM_TIMER, filecore::kTimerSecond);
  QWidget* widget = window.GetWidget();
  widget->repaint();
  const QImage shot = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_TRUE(shot.save(QString(VELTRANE_TEST_DIR "/") + file));
  platform::ui::testing::ExpectTextsFit(widget);
  EXPECT_EQ(window.GetDlgItem(IDC_RECORDED)->GetWindowText(), "00:00:01");
  window.EndRecorderWindow();
}

TEST(FileScreenshot, BothLayoutsWhileRecording) {
  platform::ui::testing::TestApplication();
  Shoot(Layout::Files, "file_window_files.png");
  Shoot(Layout::Sessions, "file_window_sessions.png");
}

}  // namespace
