// The recording window on the offscreen platform over an instance of the test: its
// buttons drive the recorder, its data thread feeds it, closing asks while recording,
// joins the data thread and keeps the settings, the storage notices reach the user.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>

#include "File/FileDlg.h"
#include "File/FileIcons.h"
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

  void Open(Layout layout, filecore::FileSettings settings = {}, filecore::FileCommandLine commandLine = {}) {
    settings.filePath = settings.folderPath = folder;
    filecore::RecorderSetup setup;
    setup.layout = layout;
    setup.cartType = "research";
    setup.logFileName = instance.environment().folder() + "/log/LogFile.log";
    filecore::RecorderServices services = filecore::DefaultRecorderServices();
    services.writeConfiguration = [](const std::string&, std::function<void(bool)> done) { done(true); };
    services.saveSortingRules = [](const std::string&, ConfigMessages&) { return true; };
    services.freeSpace = [this](const std::string&) { return freeSpace; };
    window = std::make_unique<CFileDlg>(setup, settings, commandLine, services);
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

  // The display names of the main program's "recording" reports since the last call.
  std::vector<std::string> RecordingReportNames() {
    std::vector<std::string> names;
    for (const auto& packet : instance.DrainGlobal()) {
      if (instlib::testing::Header(packet)->type != qzTYPE_FILECFG_SET) continue;
      const auto* report = reinterpret_cast<const qzPKT_FILECFG*>(packet.data());
      if (report->options == qzFILECFG_RECORDING && report->recording == 1)
        names.emplace_back(report->filename, strnlen(report->filename, sizeof report->filename));
    }
    return names;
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
  EXPECT_EQ(window->PathDisplay().GetPath(), folder + "/datafile001.nev or .ns*");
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

// The main program's recording request starts a session while the storage folder's edit
// has the focus, as it has when the window opens: the session keeps its own base path in
// the path display, its files and its reports through a pause, a resume, a split and the
// stop, however the disabled edit loses the focus.
TEST_F(FileWindow, ARequestStartedSessionKeepsItsBasePathThroughPauseResumeSplitAndStop) {
  filecore::FileSettings settings;
  settings.fileSplitInterval = 1;
  filecore::FileCommandLine request;
  request.start = true;
  request.fileName = folder + "/rec";
  request.comment = "first run";
  Open(Layout::Sessions, settings, request);
  window->ShowWindow(SW_SHOW);
  QApplication::setActiveWindow(window->GetWidget());
  window->GetDlgItem(IDC_FILE_NAME)->SetFocus();
  ASSERT_TRUE(PumpUntil([&] { return Widget(IDC_FILE_NAME)->hasFocus(); }));
  instance.DrainGlobal();

  Tick();  // the first data message starts the requested recording
  filecore::Recorder& recorder = window->GetRecorder();
  ASSERT_TRUE(PumpUntil([&] { return recorder.Recording(); }));
  EXPECT_FALSE(Widget(IDC_FILE_NAME)->isEnabled());
  const std::string base = recorder.CurrentBasePath();
  const std::string stamp = filecore::LastComponent(base);
  ASSERT_EQ(base, folder + "/rec/" + stamp + "/" + stamp);
  EXPECT_EQ(window->PathDisplay().GetPath(), base);

  Click(IDC_PAUSE);
  ASSERT_TRUE(recorder.Paused());
  EXPECT_EQ(window->GetWindowText(), "File Storage - Recording S T O P P E D");
  std::filesystem::remove(base + ".sif");
  Click(IDC_START);  // Record: the next piece of the same session
  // It begins once the window has read what the main program sent before the click.
  ASSERT_TRUE(PumpUntil([&] {
    instance.Tick();
    return !recorder.Paused();
  }));
  EXPECT_TRUE(std::filesystem::exists(base + ".sif")) << "the session file is written for the next piece";

  // A second of recorded time: the next split.
  for (int k = 0; k < 101; ++k) Tick();
  // The main program's ticks go on (without new packets) and wake the data thread.
  ASSERT_TRUE(PumpUntil([&] {
    instance.Tick();
    return recorder.RecordedHeartbeats() >= 101;
  }));
  window->SendMessage(WM_TIMER, filecore::kTimerSecond);
  EXPECT_EQ(window->PathDisplay().GetPath(), base);

  window->SendMessage(WM_COMMAND, MAKEWPARAM(ID_NEW_SESSION, 0), 0);  // the stop of a session
  ASSERT_FALSE(recorder.Recording());
  // The start (twice), the resume and the split reported the session's name; nothing
  // lies beside the session.
  EXPECT_EQ(RecordingReportNames(), std::vector<std::string>(4, stamp));
  for (const char* stray : {"/rec.toc", "/rec.sif"}) EXPECT_FALSE(std::filesystem::exists(folder + stray)) << stray;
  std::vector<std::string> pieces;
  for (const auto& entry : std::filesystem::directory_iterator(folder + "/rec/" + stamp))
    if (entry.path().extension() == ".nev") pieces.push_back(entry.path().filename().string());
  std::sort(pieces.begin(), pieces.end());
  EXPECT_EQ(pieces, (std::vector<std::string>{stamp + "-001.nev", stamp + "-002.nev", stamp + "-003.nev"}));
  const std::string toc = filecore::testing::ReadText(base + ".toc");
  for (const std::string& piece : pieces) EXPECT_NE(toc.find(piece), std::string::npos) << piece;
}

TEST_F(FileWindow, TheVideoTrackingBoxFollowsItsProgramAndClosesWhenItsButtonHides) {
  Open(Layout::Files);
  EXPECT_FALSE(window->GetWidget()->windowIcon().isNull());  // what the desktop shows, minimised too
  auto* button = dynamic_cast<CButton*>(window->GetDlgItem(IDC_TRACKER_INFO));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(IconResourceId(button->GetIcon()), IDI_TRACKER);
  EXPECT_TRUE(Widget(IDC_TRACKER_INFO)->isHidden());  // no video-tracking program yet

  // The program announces itself with its file and user names.
  instance.Inject(filecore::testing::FileConfig(qzFILECFG_TRACKER, 0, "video01", ""));
  instance.Tick();
  ASSERT_TRUE(PumpUntil([&] { return !Widget(IDC_TRACKER_INFO)->isHidden(); }));
  auto state = [&](uint32_t value) {
    instance.Inject(instlib::testing::MakePacket(qzCHID_CONFIG, qzTYPE_KINETRA_REPORT, 7,
                                                 {qzKINETRA_STATE, 1, value, 0, 0, 0, 0}, time));
    instance.Tick();
  };
  // While its box is open, a new state shows in it; when the program is gone, the box closes.
  std::string fileShown, statusShown;
  bool statusFollowed = false;
  QTimer whileOpen;
  whileOpen.setSingleShot(true);
  QObject::connect(&whileOpen, &QTimer::timeout, [&] {
    CKtInfoDlg& box = window->TrackerInfo();
    fileShown = box.GetDlgItem(IDC_KT_FILE)->GetWindowText().c_str();
    statusShown = box.GetDlgItem(IDC_KT_STATUS)->GetWindowText().c_str();
    state(2);
    statusFollowed = PumpUntil([&] { return box.GetDlgItem(IDC_KT_STATUS)->GetWindowText().c_str() != statusShown; });
    state(1);  // gone
  });
  QTimer stuck;  // the test fails instead of waiting for ever
  stuck.setSingleShot(true);
  QObject::connect(&stuck, &QTimer::timeout, [&] { window->TrackerInfo().EndDialog(IDCANCEL); });
  whileOpen.start(0);
  stuck.start(20000);
  Click(IDC_TRACKER_INFO);  // the modal box runs until it closes
  EXPECT_TRUE(stuck.isActive()) << "the box stayed open";
  EXPECT_EQ(fileShown, "video01");
  EXPECT_TRUE(statusFollowed);
  EXPECT_FALSE(window->TrackerInfo().IsWindow());
  EXPECT_TRUE(Widget(IDC_TRACKER_INFO)->isHidden());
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

// The file options list: spike and external events, then a row per labelled sample group.
TEST_F(FileWindow, TheFileOptionsListGreysAGroupWithoutChannelsAndChoosesWhatIsRecorded) {
  Open(Layout::Files);
  CListCtrlStyled& list = window->FileOptions();
  auto* view = dynamic_cast<QTreeWidget*>(list.GetWidget());
  ASSERT_EQ(list.GetItemCount(), 4);
  const char* rows[][2] = {{"Spike Events", "nev"}, {"External Events", "nev"}, {"1 kS/s", "ns2"}, {"30 kS/s", "ns5"}};
  for (int row = 0; row < 4; ++row) {
    EXPECT_EQ(list.GetItemText(row, 1), rows[row][0]);
    EXPECT_EQ(list.GetItemText(row, 2), rows[row][1]);
    EXPECT_TRUE(list.GetCheck(row)) << row;
    EXPECT_EQ(list.GetCellLook(row, 1).text, RGB(0, 0, 0)) << row;
  }
  const auto clickCheck = [&](int row) {
    QTreeWidgetItem* item = view->topLevelItem(row);
    item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
  };
  const auto second = [&] { window->SendMessage(WM_TIMER, filecore::kTimerSecond); };

  // Every channel of group 2 removed: within a second its row is grey and unchecked, and
  // a click on its check changes nothing.
  auto* cfg = reinterpret_cast<qzCFGBUFF*>(instance.views().cfg);
  cfg->groupinfo[0][1].length = 0;
  second();
  EXPECT_EQ(list.GetCellLook(2, 1).text, RGB(0xB4, 0xB4, 0xB4));
  EXPECT_FALSE(list.GetCheck(2));
  EXPECT_FALSE(window->GetRecorder().WriterState().groupRecorded[1]);
  clickCheck(2);
  EXPECT_FALSE(list.GetCheck(2));
  // Back with its channel: black and checked.
  cfg->groupinfo[0][1].length = 1;
  second();
  EXPECT_EQ(list.GetCellLook(2, 1).text, RGB(0, 0, 0));
  EXPECT_TRUE(list.GetCheck(2));
  EXPECT_TRUE(window->GetRecorder().WriterState().groupRecorded[1]);

  // The rows choose what is recorded.
  clickCheck(0);
  EXPECT_FALSE(window->GetRecorder().WriterState().recordSpikes);
  clickCheck(3);
  EXPECT_FALSE(window->GetRecorder().WriterState().groupRecorded[4]);
  clickCheck(3);

  // While recording the list is closed and every row drawn unavailable.
  Click(IDC_START);
  ASSERT_TRUE(window->GetRecorder().Recording());
  EXPECT_FALSE(view->isEnabled());
  for (int row = 0; row < 4; ++row) EXPECT_EQ(list.GetCellLook(row, 1).text, RGB(0xB4, 0xB4, 0xB4)) << row;
  Click(IDC_STOP);
  EXPECT_TRUE(view->isEnabled());
  EXPECT_FALSE(list.GetCheck(0));  // the operator's choice stays
  EXPECT_EQ(list.GetCellLook(0, 1).text, RGB(0, 0, 0));
}

TEST_F(FileWindow, TheNumberEditKeepsThreeDigitsAndThePathDisplayFitsItsWidth) {
  Open(Layout::Files);
  window->SetDlgItemText(IDC_FILE_NUMBER, "7");
  window->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_FILE_NUMBER, EN_KILLFOCUS), 0);
  EXPECT_EQ(Text(IDC_FILE_NUMBER), "007");
  EXPECT_EQ(window->PathDisplay().GetPath(), folder + "/datafile007.nev or .ns*");
  // A long path keeps its start and end with an ellipsis between them.
  window->SetDlgItemText(IDC_FILE_NAME, (folder + "/" + std::string(150, 'd') + "/run").c_str());
  window->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_FILE_NAME, EN_KILLFOCUS), 0);
  const std::string shown = Text(IDC_PATH_DISPLAY);
  EXPECT_NE(shown, window->PathDisplay().GetPath());
  EXPECT_NE(shown.find("\xE2\x80\xA6"), std::string::npos) << shown;  // the ellipsis
  EXPECT_TRUE(shown.ends_with("run007.nev or .ns*")) << shown;
}

// The format list and the help box name each format as the system calls it.
TEST_F(FileWindow, TheFormatListAndTheHelpBoxNameEachFormat) {
  const std::pair<Layout, std::vector<std::string>> cases[] = {
      {Layout::Files,
       {"File Specification 2.1", "File Specification 2.2", "File Specification 2.3", "File Specification 3.0"}},
      {Layout::Sessions, {"TOC 2.0", "TOC 3.0"}}};
  for (const auto& [layout, names] : cases) {
    Open(layout);
    auto* format = dynamic_cast<CComboBox*>(window->GetDlgItem(IDC_FORMAT));
    std::vector<std::string> rows;
    for (int row = 0; row < format->GetCount(); ++row) {
      CString text;
      format->GetLBText(row, text);
      rows.push_back(text.c_str());
    }
    EXPECT_EQ(rows, names);
    const std::string help = FileTypeHelpText(layout == Layout::Sessions);
    for (const std::string& name : names) EXPECT_NE(help.find(name + ":"), std::string::npos) << name;
    window->EndRecorderWindow();
    window.reset();
  }
}

TEST_F(FileWindow, WithSeveralInstrumentsOnlyTheLastFormatIsOffered) {
  reinterpret_cast<qzSTATUSBUFF*>(instance.views().status)->multiInstrument = 1;
  for (Layout layout : {Layout::Files, Layout::Sessions}) {
    filecore::FileSettings settings;
    settings.fileType = 0;
    settings.tocType = 0;
    Open(layout, settings);
    auto* format = dynamic_cast<CComboBox*>(window->GetDlgItem(IDC_FORMAT));
    ASSERT_EQ(format->GetCount(), 1);
    CString text;
    format->GetLBText(0, text);
    EXPECT_EQ(text, layout == Layout::Files ? "File Specification 3.0" : "TOC 3.0");
    EXPECT_EQ(format->GetCurSel(), 0);
    EXPECT_EQ(layout == Layout::Files ? window->GetRecorder().FileType() : window->GetRecorder().TocType(),
              layout == Layout::Files ? 3 : 1);
    window->EndRecorderWindow();
    window.reset();
  }
}

TEST_F(FileWindow, TheSettingsComeBackAtTheNextOpeningWithoutTheNameAndNumber) {
  Open(Layout::Files);
  window->SetDlgItemText(IDC_RECORD_FOR_SECONDS, "25");
  window->SetDlgItemText(IDC_FILE_NAME, (folder + "/run5").c_str());
  window->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_FILE_NAME, EN_KILLFOCUS), 0);
  window->SetDlgItemText(IDC_FILE_NUMBER, "7");
  filecore::RemoteSettings remote;
  remote.enabled = true;
  remote.stop = {0x00FF, 0x0041, filecore::kRemoteSerial};
  window->GetRecorder().SetRemoteSettings(remote);
  window->EndRecorderWindow();

  const filecore::FileSettings kept = filecore::LoadFileSettings(filecore::ProfileSettingsStore("File", 0));
  EXPECT_EQ(kept.recordFor, 25u);
  EXPECT_EQ(kept.filePath, folder);
  EXPECT_TRUE(kept.remote.enabled);
  EXPECT_EQ(kept.remote.stop.mask, 0x00FF);
  EXPECT_EQ(kept.remote.stop.value, 0x0041);
  EXPECT_EQ(kept.remote.stop.mode, filecore::kRemoteSerial);
  window.reset();

  window = std::make_unique<CFileDlg>(filecore::RecorderSetup{}, kept, filecore::FileCommandLine{});
  ASSERT_TRUE(window->Create(nullptr));
  EXPECT_EQ(Text(IDC_RECORD_FOR_SECONDS), "25");
  EXPECT_EQ(Text(IDC_FILE_NAME), folder + "/datafile");
  EXPECT_EQ(Text(IDC_FILE_NUMBER), "001");
  EXPECT_TRUE(Checked(IDC_REMOTE_ENABLED));
}

}  // namespace
