// The recording window on a real X display, in both layouts while recording, and a session
// started by the main program's request after a pause and a split with the files it left
// on disk: written to the tests folder as PNG files to be looked at.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QWidget>

#include <algorithm>
#include <filesystem>

#include "File/FileDlg.h"
#include "File/FileResource.h"
#include "File/core/tests/RecorderTestSupport.h"
#include "platform/ui/testing/UiTest.h"
#include "platform/ui/testing/TextFits.h"

namespace {

using filecore::Layout;
using platform::ui::testing::PumpUntil;

// Records 1.5 s of simulated data through a real window in the given layout and saves its picture
// under the tests folder as `file`. It returns void because the ASSERT macros leave the function
// on failure. The instance is declared before the window, so it is destroyed after it.
void Shoot(Layout layout, const char* file) {
  instlib::testing::TestInstance instance;
  filecore::testing::FillSmallInstrument(instance);
  filecore::FileSettings settings;
  settings.filePath = settings.folderPath = instance.environment().folder() + "/data";
  filecore::RecorderSetup setup;
  setup.layout = layout;
  setup.cartType = "research";
  filecore::RecorderServices services = filecore::DefaultRecorderServices();
  // The configuration write reports success at once and writes nothing, so the recording does not
  // wait for a real configuration file.
  services.writeConfiguration = [](const std::string&, std::function<void(bool)> done) { done(true); };
  services.saveSortingRules = [](const std::string&, ConfigMessages&) { return true; };
  CFileDlg window(setup, settings, filecore::FileCommandLine{}, services);
  ASSERT_TRUE(window.Create(nullptr));
  window.SetDlgItemText(IDC_DESCRIPTION, "Screenshot of a recording");
  window.GetRecorder().OnStartButton();
  ASSERT_TRUE(window.GetRecorder().Recording());
  uint64_t time = 3000;
  // 150 ticks of 300 samples make 45000 samples, 1.5 s at 30 kS/s.
  for (int k = 0; k < 150; ++k) {
    for (int f = 0; f < 300; ++f) instance.Inject(filecore::testing::GroupFrame(5, time + f));
    // Time moves on before the heartbeat, so packet times never go back: the first tick sends
    // frames 3000 to 3299 and a heartbeat at 3300, where the next tick's frames begin.
    time += 300;
    instance.Inject(filecore::testing::Heartbeat(time));
    instance.Tick();
  }
  // The window reads the packets on its own data thread. The extra ticks carry no packets but keep
  // waking it until all 150 heartbeats are counted.
  ASSERT_TRUE(PumpUntil([&] {
    instance.Tick();
    return window.GetRecorder().RecordedHeartbeats() >= 150;
  }));
  // Sent by hand, the once-a-second work is done before the grab, whatever the real timer does.
  window.SendMessage(WM_TIMER, filecore::kTimerSecond);
  QWidget* widget = window.GetWidget();
  widget->repaint();
  const QImage shot = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_TRUE(shot.save(QString(VELTRANE_TEST_DIR "/") + file));
  // Checked after the save, so the picture is there to look at even when a text does not fit.
  platform::ui::testing::ExpectTextsFit(widget);
  // The 1.5 s recorded show as whole seconds, rounded down.
  EXPECT_EQ(window.GetDlgItem(IDC_RECORDED)->GetWindowText(), "00:00:01");
  window.EndRecorderWindow();
}

// A fatal failure in the first call ends only that call; the second layout is still shot.
TEST(FileScreenshot, BothLayoutsWhileRecording) {
  platform::ui::testing::TestApplication();
  Shoot(Layout::Files, "file_window_files.png");
  Shoot(Layout::Sessions, "file_window_sessions.png");
}

}  // namespace

namespace {

// One tick of the main program: a frame of every sample and a heartbeat.
void Tick(instlib::testing::TestInstance& instance, uint64_t& time) {
  // `time` is the caller's and is advanced here, so successive calls continue one unbroken stream.
  for (int f = 0; f < 300; ++f) instance.Inject(filecore::testing::GroupFrame(5, time + f));
  time += 300;
  instance.Inject(filecore::testing::Heartbeat(time));
  instance.Tick();
}

// The files below `folder`, one relative path a line, in order.
std::string Listing(const std::string& folder) {
  std::vector<std::string> paths;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) paths.push_back(std::filesystem::relative(entry.path(), folder).string());
  // The directory iterator gives no fixed order; sorting keeps the listing the same from run to
  // run.
  std::sort(paths.begin(), paths.end());
  std::string text = folder + ":\n";
  for (const std::string& path : paths) text += "  " + path + "\n";
  return text;
}

// Takes one session through a requested start, a pause, a resume and a timed split, then pictures
// both the window and the files on disk while the recording is still open.
TEST(FileScreenshot, ASessionStartedByRequestAfterAPauseAndASplit) {
  platform::ui::testing::TestApplication();
  instlib::testing::TestInstance instance;
  filecore::testing::FillSmallInstrument(instance);
  const std::string folder = instance.environment().folder() + "/data";
  filecore::FileSettings settings;
  settings.filePath = settings.folderPath = folder;
  // One second of recorded time is enough for a split; the 150 ticks below give 1.5 s.
  settings.fileSplitInterval = 1;
  filecore::RecorderSetup setup;
  setup.layout = Layout::Sessions;
  setup.cartType = "research";
  filecore::RecorderServices services = filecore::DefaultRecorderServices();
  services.writeConfiguration = [](const std::string&, std::function<void(bool)> done) { done(true); };
  services.saveSortingRules = [](const std::string&, ConfigMessages&) { return true; };
  filecore::FileCommandLine request;
  request.start = true;
  request.fileName = folder + "/rec";
  request.comment = "Started by the main program";
  CFileDlg window(setup, settings, request, services);
  ASSERT_TRUE(window.Create(nullptr));
  QWidget* widget = window.GetWidget();
  widget->show();
  QApplication::setActiveWindow(widget);
  window.GetDlgItem(IDC_FILE_NAME)->SetFocus();
  // Focus arrives through the event loop, so it is waited for; the recording then starts while the
  // folder's edit has it.
  ASSERT_TRUE(PumpUntil([&] { return window.GetDlgItem(IDC_FILE_NAME)->GetWidget()->hasFocus(); }));

  uint64_t time = 3000;
  filecore::Recorder& recorder = window.GetRecorder();
  // The requested recording starts with the first data message, not when the window is created.
  Tick(instance, time);
  ASSERT_TRUE(PumpUntil([&] { return recorder.Recording(); }));
  // Kept from before the pause and the split, to show below that the path display still names the
  // same session.
  const std::string base = recorder.CurrentBasePath();
  window.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PAUSE, BN_CLICKED), 0);
  ASSERT_TRUE(recorder.Paused());
  window.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_START, BN_CLICKED), 0);
  // The next piece begins once the window has read what came before the click.
  ASSERT_TRUE(PumpUntil([&] {
    instance.Tick();
    return !recorder.Paused();
  }));
  for (int k = 0; k < 150; ++k) Tick(instance, time);
  ASSERT_TRUE(PumpUntil([&] {
    instance.Tick();
    return recorder.RecordedHeartbeats() >= 150;
  }));
  window.SendMessage(WM_TIMER, filecore::kTimerSecond);  // the split
  widget->repaint();
  const QImage shot = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_TRUE(shot.save(VELTRANE_TEST_DIR "/file_window_session_request.png"));
  EXPECT_EQ(window.PathDisplay().GetPath(), base);

  // What lies on disk at that moment.
  QLabel files(QString::fromStdString(Listing(folder)));
  files.setFont(QFont("monospace"));
  files.setStyleSheet("background: white; padding: 8px;");
  // Sizes the label to the whole listing, so the grab does not cut off lines.
  files.adjustSize();
  files.show();
  ASSERT_TRUE(PumpUntil([&] { return files.isVisible(); }));
  files.repaint();
  ASSERT_TRUE(files.grab().toImage().save(VELTRANE_TEST_DIR "/file_window_session_request_files.png"));
  window.EndRecorderWindow();
}

}  // namespace
