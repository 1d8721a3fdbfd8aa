// The recording window on the offscreen platform over an instance of the test: its
// buttons drive the recorder, its data thread feeds it, closing asks while recording,
// joins the data thread and keeps the settings, the storage notices reach the user.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>

#include "File/FileDlg.h"
#include "File/FileResource.h"
#include "File/core/tests/RecorderTestSupport.h"
#include "platform/kernel/Registry.h"
#include "platform/ui/testing/UiTest.h"

namespace {

using filecore::Layout;
using filecore::testing::FillSmallInstrument;
using filecore::testing::GroupFrame;
using filecore::testing::Heartbeat;
using platform::ui::testing::MessageBoxRecorder;
using platform::ui::testing::PumpUntil;
using platform::ui::testing::TestApplication;

class FileWindow : public ::testing::Test {
 protected:
  FileWindow() {
    TestApplication();
    FillSmallInstrument(instance);
    folder = instance.environment().folder() + "/data";
  }
  ~FileWindow() override {
    if (window) window->EndRecorderWindow();
  }

  void Open(Layout layout, filecore::FileSettings settings = {}) {
    settings.filePath = settings.folderPath = folder;
    filecore::RecorderSetup setup;
    setup.layout = layout;
    setup.cartType = "research";
    setup.logFileName = instance.environment().folder() + "/log/LogFile.log";
    filecore::RecorderServices services = filecore::DefaultRecorderServices();
    services.writeConfiguration = [](const std::string&, std::function<void(bool)> done) { done(true); };
    services.saveSortingRules = [](const std::string&, ConfigMessages&) { return true; };
    services.freeSpace = [this](const std::string&) { return freeSpace; };
    window = std::make_unique<CFileDlg>(setup, settings, filecore::FileCommandLine{}, services);
    ASSERT_TRUE(window->Create(nullptr));
  }
  QWidget* Widget(int id) const { return window->GetDlgItem(id)->GetWidget(); }
  std::string Text(int id) const { return window->GetDlgItem(id)->GetWindowText().c_str(); }
  void Click(int id) { QTest::mouseClick(Widget(id), Qt::LeftButton); }
  bool Checked(int id) const { return static_cast<QAbstractButton*>(Widget(id))->isChecked(); }
  // A tick of the main program: its frames and heartbeat, read by the window's thread.
  void Tick() {
    for (int f = 0; f < 300; ++f) instance.Inject(GroupFrame(5, time + f));
    time += 300;
    instance.Inject(Heartbeat(time));
    instance.Tick();
  }

  instlib::testing::TestInstance instance;
  std::string folder;
  std::unique_ptr<CFileDlg> window;
  std::optional<uint64_t> freeSpace = uint64_t{1} << 40;
  uint64_t time = 3000;
};

TEST_F(FileWindow, ItsButtonsStartPauseAndStopARecordingFedByItsDataThread) {
  Open(Layout::Files);
  EXPECT_EQ(window->GetWindowText(), "File Storage");
  EXPECT_EQ(Text(IDC_FILE_NAME), folder + "/datafile");
  EXPECT_EQ(Text(IDC_PATH_DISPLAY), folder + "/datafile001.nev or .ns*");
  auto* format = dynamic_cast<CComboBox*>(window->GetDlgItem(IDC_FORMAT));
  ASSERT_EQ(format->GetCount(), 4);
  EXPECT_EQ(format->GetCurSel(), 3);
  EXPECT_FALSE(Widget(IDC_PAUSE)->isEnabled());

  Click(IDC_START);
  ASSERT_TRUE(window->GetRecorder().Recording());
  EXPECT_EQ(window->GetWindowText(), "File Storage - R E C O R D I N G");
  EXPECT_TRUE(Checked(IDC_START));
  EXPECT_FALSE(Widget(IDC_START)->isEnabled());
  EXPECT_FALSE(Widget(IDC_FILE_NAME)->isEnabled());
  for (int k = 0; k < 20; ++k) Tick();
  // The main program's ticks go on (without new packets) and wake the data thread.
  ASSERT_TRUE(PumpUntil([&] {
    instance.Tick();
    return window->GetRecorder().PacketsWritten() >= 6000;
  }));
  ASSERT_TRUE(PumpUntil([&] { return Text(IDC_PACKET_COUNT) != "0" && !Text(IDC_CURRENT_TIME).empty(); }));

  Click(IDC_PAUSE);
  EXPECT_EQ(window->GetWindowText(), "File Storage - Recording P A U S E D");
  EXPECT_TRUE(Checked(IDC_PAUSE));
  Click(IDC_PAUSE);
  EXPECT_FALSE(window->GetRecorder().Paused());
  Click(IDC_STOP);
  EXPECT_FALSE(window->GetRecorder().Recording());
  EXPECT_EQ(window->GetWindowText(), "File Storage");
  EXPECT_EQ(Text(IDC_FILE_NUMBER), "002");
  EXPECT_FALSE(Checked(IDC_START));
  EXPECT_TRUE(std::filesystem::exists(folder + "/datafile001.ns5"));
}

TEST_F(FileWindow, ClosingAsksWhileTheInstanceRecordsThenJoinsTheDataThreadAndKeepsTheSettings) {
  Open(Layout::Files);
  Click(IDC_START);
  ASSERT_TRUE(window->GetRecorder().Recording());
  // The main program keeps the recording's report in the configuration image.
  auto* cfg = reinterpret_cast<qzCFGBUFF*>(instance.views().cfg);
  filecore::testing::MarkPresent(cfg->fileinfo, qzTYPE_FILECFG_REPORT);
  cfg->fileinfo.options = qzFILECFG_RECORDING;
  {
    MessageBoxRecorder boxes({IDNO});
    window->SendMessage(WM_CLOSE);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, filecore::kClosingQuestion);
    EXPECT_EQ(boxes.boxes[0].caption, "Nexora");
    EXPECT_TRUE(window->GetRecorder().Recording());
    EXPECT_TRUE(window->IsWindowVisible());
  }
  // Escape never closes the window.
  QTest::keyClick(window->GetWidget(), Qt::Key_Escape);
  EXPECT_TRUE(window->IsWindowVisible());
  {
    MessageBoxRecorder boxes({IDYES});
    window->SendMessage(WM_CLOSE);
  }
  EXPECT_FALSE(window->GetRecorder().Recording());
  EXPECT_FALSE(window->IsWindowVisible());
  const std::string log = filecore::testing::ReadText(instance.environment().folder() + "/log/LogFile.log");
  EXPECT_NE(log.find("Patient Data Halted - Dlg Closed!"), std::string::npos);
  const auto kept = platform::RegistryTree::CurrentUser().QueryString("Software\\Veltrane\\File\\General", "FilePath");
  EXPECT_EQ(kept.value_or(""), folder);
}

TEST_F(FileWindow, AltQClosesWithoutAQuestionAndTheMainProgramsEndClosesToo) {
  Open(Layout::Sessions);
  EXPECT_FALSE(Widget(IDC_STOP)->isVisible());
  QApplication::setActiveWindow(window->GetWidget());
  QTest::keyClick(window->GetWidget(), Qt::Key_Q, Qt::AltModifier);
  EXPECT_FALSE(window->IsWindowVisible());
  window.reset();

  Open(Layout::Sessions);
  Click(IDC_START);
  ASSERT_TRUE(window->GetRecorder().Recording());
  window->PostMessage(WM_USER, qzRESULT_NO_MAIN_PROGRAM, 0);
  ASSERT_TRUE(PumpUntil([&] { return !window->IsWindowVisible(); }));
  EXPECT_FALSE(window->GetRecorder().Recording());
}

TEST_F(FileWindow, StorageTroubleIsShownToTheUser) {
  Open(Layout::Files);
  Click(IDC_START);
  freeSpace.reset();
  window->SendMessage(WM_TIMER, filecore::kTimerSecond);
  CDlgLocCritical& notice = window->Notice(filecore::Notice::StorageFailure);
  ASSERT_TRUE(notice.IsWindow());
  EXPECT_TRUE(notice.IsWindowVisible());
  EXPECT_EQ(notice.GetWindowText(), "File Storage - Recording P A U S E D");
  CString text;
  notice.GetDlgItemText(IDC_NOTICE_TEXT, text);
  EXPECT_NE(std::string(text.c_str()).find("The File Storage system has experienced a FAILURE."), std::string::npos);

  // Back, then full: the message comes in a dispatch of its own, through the one box.
  freeSpace = uint64_t{1} << 40;
  window->SendMessage(WM_TIMER, filecore::kTimerSecond);
  ASSERT_FALSE(window->GetRecorder().Paused());
  MessageBoxRecorder boxes;
  freeSpace = 1000;
  window->SendMessage(WM_TIMER, filecore::kTimerSecond);
  EXPECT_TRUE(window->GetRecorder().Paused());
  ASSERT_TRUE(PumpUntil([&] { return !boxes.boxes.empty(); }));
  EXPECT_EQ(boxes.boxes[0].text, filecore::kDiskFullText);
}

}  // namespace
