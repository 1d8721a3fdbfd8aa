// The playback control dialog offscreen, driven by control id, on a real instance this
// test created: the player's records stored as the main program stores them, reports
// fed through the receive ring and the data thread, every request read back from the
// global transmit ring.

#include "tavrelgui/TavrelGUIDlg.h"

#include "instlib/app/OvoApp.h"
#include "instlib/app/UnsentRequests.h"
#include "instlib/qzXmtRing.h"
#include "instlib/qzLib.h"
#include "platform/kernel/Atomics.h"
#include "platform/kernel/Names.h"
#include "platform/kernel/Registry.h"
#include "platform/ui/testing/UiTest.h"
#include "tavrelgui/core/tests/PlaybackTesting.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSlider>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using platform::ui::testing::MessageBoxRecorder;
using platform::ui::testing::PumpUntil;
using tavrelgui::testing::Decode;
using tavrelgui::testing::MakeReport;
using tavrelgui::testing::Modes;
using tavrelgui::testing::ReportFields;
using tavrelgui::testing::Request;

constexpr uint64_t Seconds(uint64_t s) { return s * 30000; }
const std::string kGeneral = "Software\\Veltrane\\TavrelGUI\\General";
const std::string kWindow = "Software\\Veltrane\\TavrelGUI\\Window";

class TavrelDialogTest : public ::testing::Test {
 protected:
  TavrelDialogTest() {
    platform::ui::testing::TestApplication();
    app.SetArguments({"TavrelGUI"});
    app.InitApp("TavrelGUI");
    tavrelgui::testing::StorePlayer(0, "Tavrel file player");
  }
  ~TavrelDialogTest() override {
    if (dialog.GetWidget()) dialog.DestroyWindow();
  }

  void StoreState(const std::string& path, uint64_t length, uint64_t start, uint64_t end, uint64_t format = 0x0302) {
    tavrelgui::testing::StorePlaybackState(
        0, MakeReport({.mode = 3, .flags = 3, .value = format, .name = path, .length = length, .start = start, .end = end}));
  }
  // Opens the dialog as the program does, without waiting in a modal loop.
  void Open() {
    ASSERT_TRUE(dialog.Create());
    ASSERT_TRUE(dialog.IsWindowVisible());
  }
  // A report reaches the dialog the program's way: ring, ticks, data thread, WM_USER.
  void Report(const ReportFields& fields) {
    const qzPKT_TAVREL report = MakeReport(fields);
    instance.Inject(&report.header);
  }
  // Ticks go on, as the main program's do, until the dialog shows what it was sent.
  bool Arrives(const std::function<bool()>& shown) {
    return PumpUntil([&] {
      instance.Tick();
      return shown();
    });
  }
  std::vector<Request> Sent() { return Decode(instance.DrainGlobal()); }

  template <typename Widget>
  Widget* Control(int id) {
    return dynamic_cast<Widget*>(dialog.GetDlgItem(id)->GetWidget());
  }
  std::string Text(int id) {
    CString text;
    dialog.GetDlgItemText(id, text);
    return text;
  }
  std::vector<std::string> FileList() {
    std::vector<std::string> names;
    auto* combo = Control<QComboBox>(IDC_FILE_LIST);
    for (int i = 0; i < combo->count(); ++i) names.push_back(combo->itemText(i).toStdString());
    return names;
  }
  bool Enabled(int id) { return dialog.GetDlgItem(id)->IsWindowEnabled(); }
  UINT StartIcon() { return IconResourceId(dynamic_cast<CButton*>(dialog.GetDlgItem(IDC_START))->GetIcon()); }
  // The operator types into a time field and leaves it for another control.
  void TypeAndLeave(int id, const char* text, int next) {
    auto* field = Control<QLineEdit>(id);
    field->setFocus();
    ASSERT_TRUE(PumpUntil([&] { return field->hasFocus(); }));
    field->selectAll();
    QTest::keyClicks(field, text);
    Control<QWidget>(next)->setFocus();
    ASSERT_TRUE(PumpUntil([&] { return !field->hasFocus(); }));
  }
  // The operator drags the position thumb to `position` and lets go.
  void DragPosition(int position) {
    auto* slider = Control<QSlider>(IDC_POSITION_SLIDER);
    slider->setSliderDown(true);
    slider->setSliderPosition(position);
    slider->setSliderDown(false);
  }

  instlib::testing::TestInstance instance;
  COvoApp app;
  MessageBoxRecorder boxes;
  CTavrelGUIDlg dialog;
  platform::RegistryTree user = platform::RegistryTree::CurrentUser();
};

TEST_F(TavrelDialogTest, AnInstrumentThatIsNotAPlayerEndsTheProgramWithAMessage) {
  tavrelgui::testing::StorePlayer(0, "128 Channel NSP with Experiment I/O");
  StoreState("c:\\data\\a.nev", Seconds(10), 0, Seconds(10));
  EXPECT_EQ(dialog.DoModal(), kEndedNotAPlayer);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, kNotAPlayerText);
  EXPECT_EQ(boxes.boxes[0].caption, "Tavrel Error");
  EXPECT_EQ(boxes.boxes[0].type, MB_OK | MB_ICONSTOP);
  EXPECT_THAT(Sent(), IsEmpty());  // nothing was asked of the instrument
  EXPECT_FALSE(dialog.DataThreadRuns());
}

TEST_F(TavrelDialogTest, OpensOnTheCurrentFileAndResumesItsPlayback) {
  StoreState("c:\\data\\session\\Rec01.nev", Seconds(3725), Seconds(5), Seconds(3600), 0x0302);
  Open();
  const std::vector<Request> sent = Sent();
  ASSERT_THAT(Modes(sent), ElementsAre(5, 0, 1));
  const std::string folder = platform::VeltraneRoot() + "/data/session/";
  EXPECT_EQ(sent[0].name, folder);
  EXPECT_EQ(user.QueryString(kGeneral, "LastLocation"), folder);

  EXPECT_EQ(dialog.GetWindowText(), "Tavrel File Control");
  EXPECT_THAT(FileList(), ElementsAre("Rec01.nev"));
  EXPECT_EQ(Control<QComboBox>(IDC_FILE_LIST)->currentIndex(), 0);
  EXPECT_EQ(Text(IDC_FORMAT_TEXT), "NSx2.2 + NEV2.3");
  EXPECT_EQ(Text(IDC_LENGTH_TEXT), "01:02:05");
  EXPECT_EQ(Text(IDC_FROM_HOURS) + Text(IDC_FROM_MINUTES) + Text(IDC_FROM_SECONDS), "000005");
  EXPECT_EQ(Text(IDC_TO_HOURS) + Text(IDC_TO_MINUTES) + Text(IDC_TO_SECONDS), "010000");
  auto* position = dynamic_cast<CSliderCtrl*>(dialog.GetDlgItem(IDC_POSITION_SLIDER));
  EXPECT_EQ(position->GetRangeMax(), int(Seconds(3725)));
  int start = -1, end = -1;
  position->GetSelection(start, end);
  EXPECT_EQ(start, int(Seconds(5)));
  EXPECT_EQ(end, int(Seconds(3600)));
  EXPECT_EQ(Control<QSlider>(IDC_SPEED_SLIDER)->value(), tavrelgui::kSpeedSliderRealTime);
  // Playing: Start shows pause; the folder, list, range fields and Step wait for a pause.
  EXPECT_EQ(StartIcon(), IDI_PAUSE);
  for (int id : {IDC_BROWSE, IDC_FILE_LIST, IDC_STEP, IDC_FROM_HOURS, IDC_TO_SECONDS}) EXPECT_FALSE(Enabled(id)) << id;
  for (int id : {IDC_START, IDC_POSITION_SLIDER, IDC_SPEED_SLIDER}) EXPECT_TRUE(Enabled(id)) << id;
  EXPECT_TRUE(dialog.DataThreadRuns());
  // Nothing saved yet: the window sits at the work area's top-left corner.
  const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_EQ(dialog.GetWidget()->frameGeometry().topLeft(), work.topLeft());
}

TEST_F(TavrelDialogTest, WithoutACurrentFileOnlyTheFolderCanBeChosen) {
  StoreState("", 0, 0, 0, 0);
  Open();
  EXPECT_THAT(Modes(Sent()), ElementsAre(5));
  EXPECT_TRUE(Enabled(IDC_BROWSE));
  for (int id : {IDC_FILE_LIST, IDC_STEP, IDC_START, IDC_POSITION_SLIDER, IDC_FROM_HOURS}) EXPECT_FALSE(Enabled(id)) << id;
  EXPECT_FALSE(user.QueryString(kGeneral, "LastLocation"));

  // The player lists the folder: the list fills and can be used.
  Report({.mode = 3, .flags = 1, .value = 1, .name = "/data/a.nev", .length = Seconds(20), .end = Seconds(20)});
  Report({.mode = 3, .flags = 1, .value = 2, .name = "/data/b.ns5", .length = Seconds(30), .end = Seconds(30)});
  ASSERT_TRUE(Arrives([&] { return FileList().size() == 2; }));
  EXPECT_THAT(FileList(), ElementsAre("a.nev", "b.ns5"));
  EXPECT_TRUE(Enabled(IDC_FILE_LIST));

  // Choosing the second file opens it and asks for the whole configuration.
  QTest::keyClick(Control<QComboBox>(IDC_FILE_LIST), Qt::Key_Down);
  QTest::keyClick(Control<QComboBox>(IDC_FILE_LIST), Qt::Key_Down);
  const std::vector<Request> sent = Sent();
  ASSERT_THAT(Modes(sent), ElementsAre(4, qzTYPE_CONFIG_ALL_REQUEST, 4, qzTYPE_CONFIG_ALL_REQUEST))
      << "the first key chose a.nev";
  EXPECT_EQ(sent[0].name, "a.nev");
  EXPECT_EQ(sent[2].name, "b.ns5");
  EXPECT_EQ(sent[2].value, 2u);
  EXPECT_EQ(sent[2].end, Seconds(30));
}

TEST_F(TavrelDialogTest, TheListDropsDownWideEnoughForItsLongestName) {
  StoreState("", 0, 0, 0, 0);
  Open();
  const std::string longName(120, 'x');
  Report({.mode = 3, .flags = 1, .value = 1, .name = "/data/" + longName + ".nev", .length = Seconds(20)});
  ASSERT_TRUE(Arrives([&] { return FileList().size() == 1; }));
  auto* combo = Control<QComboBox>(IDC_FILE_LIST);
  auto* files = dynamic_cast<CComboBox*>(dialog.GetDlgItem(IDC_FILE_LIST));
  EXPECT_EQ(files->GetDroppedWidth(), combo->width());
  combo->showPopup();
  const int wide = files->GetDroppedWidth();
  EXPECT_GT(wide, combo->fontMetrics().horizontalAdvance(QString::fromStdString(longName)));
  combo->hidePopup();
  // A shorter list never narrows it again.
  Report({.mode = 3, .flags = 1, .value = 1, .name = "/data/a.nev", .length = Seconds(20)});
  ASSERT_TRUE(Arrives([&] { return FileList() == std::vector<std::string>{"a.nev"}; }));
  combo->showPopup();
  EXPECT_EQ(files->GetDroppedWidth(), wide);
  combo->hidePopup();
}

TEST_F(TavrelDialogTest, StartPausesAndPlaysAndReportsFollowThePlayer) {
  StoreState("/data/a.nev", Seconds(100), 0, Seconds(100));
  Open();
  Sent();
  QTest::mouseClick(Control<QAbstractButton>(IDC_START), Qt::LeftButton);
  std::vector<Request> sent = Sent();
  ASSERT_THAT(Modes(sent), ElementsAre(1));
  EXPECT_EQ(sent[0].value, 1u);
  EXPECT_EQ(StartIcon(), IDI_PLAY);
  for (int id : {IDC_BROWSE, IDC_FILE_LIST, IDC_STEP, IDC_FROM_HOURS, IDC_TO_SECONDS}) EXPECT_TRUE(Enabled(id)) << id;

  // The player says it plays (the echo of another controller's request).
  Report({.mode = 1, .value = 0});
  ASSERT_TRUE(Arrives([&] { return StartIcon() == IDI_PAUSE; }));
  EXPECT_FALSE(Enabled(IDC_STEP));
  // ... and that it has paused at the end of the range.
  Report({.mode = 1, .flags = 2, .value = 1});
  ASSERT_TRUE(Arrives([&] { return StartIcon() == IDI_PLAY; }));

  // A seek report moves the position display at once.
  Report({.mode = 2, .flags = 2, .value = Seconds(42)});
  ASSERT_TRUE(Arrives([&] { return Text(IDC_POSITION_TEXT) == "00:00:42"; }));
  EXPECT_EQ(Control<QSlider>(IDC_POSITION_SLIDER)->value(), int(Seconds(42)));
}

TEST_F(TavrelDialogTest, StepRepeatSpeedAndPositionSendTheirRequests) {
  StoreState("/data/a.nev", Seconds(100), Seconds(10), Seconds(50));
  Open();
  QTest::mouseClick(Control<QAbstractButton>(IDC_START), Qt::LeftButton);  // pause
  Sent();

  dialog.SetDlgItemText(IDC_STEP_SAMPLES, "0");
  QTest::mouseClick(Control<QAbstractButton>(IDC_STEP), Qt::LeftButton);
  dialog.SetDlgItemText(IDC_STEP_SAMPLES, "1500");
  QTest::mouseClick(Control<QAbstractButton>(IDC_STEP), Qt::LeftButton);
  // Rep starts down (repeat); a click raises it: play the range once.
  QTest::mouseClick(Control<QAbstractButton>(IDC_REPEAT), Qt::LeftButton);
  std::vector<Request> sent = Sent();
  ASSERT_THAT(Modes(sent), ElementsAre(7, 7, 8));
  EXPECT_EQ(sent[0].value, 1u);
  EXPECT_EQ(sent[1].value, 1500u);
  EXPECT_EQ(sent[2].value, 1u);

  // The speed thumb let go at the right end: as fast as possible.
  auto* speed = Control<QSlider>(IDC_SPEED_SLIDER);
  speed->setSliderDown(true);
  speed->setSliderPosition(tavrelgui::kSpeedSliderMax);
  speed->setSliderDown(false);
  sent = Sent();
  ASSERT_THAT(Modes(sent), ElementsAre(0));
  EXPECT_EQ(sent[0].speed, 0.0f);

  // Dragging the position shows the thumb's time; letting go at 0 with Rep up rewinds.
  auto* slider = Control<QSlider>(IDC_POSITION_SLIDER);
  slider->setSliderDown(true);
  slider->setSliderPosition(int(Seconds(30)));
  EXPECT_EQ(Text(IDC_POSITION_TEXT), "00:00:30");
  slider->setSliderPosition(0);
  slider->setSliderDown(false);
  sent = Sent();
  ASSERT_THAT(Modes(sent), ElementsAre(0, 9));  // the start followed the thumb to 0
  EXPECT_EQ(sent[0].start, 0u);
  // With Rep down the same is a seek to 0.
  QTest::mouseClick(Control<QAbstractButton>(IDC_REPEAT), Qt::LeftButton);
  Sent();
  DragPosition(0);
  sent = Sent();
  ASSERT_THAT(Modes(sent), ElementsAre(2));
  EXPECT_EQ(sent[0].value, 0u);
  // Settings keep Rep and the step.
  dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  EXPECT_EQ(user.QueryDword(kGeneral, "Repeat"), 1u);
  EXPECT_EQ(user.QueryDword(kGeneral, "Step"), 1500u);
  EXPECT_TRUE(dialog.IsWindowVisible());  // OK keeps the dialog open
}

// The request queue full, as a flood of requests leaves it: the Rep state the dialog
// asserts again at each list entry the player reports is refused, and nobody is told of
// it, since nobody changed anything; Rep raised by the operator then is told as the one
// change it is.
TEST_F(TavrelDialogTest, WhatTheDialogAssertsAgainAtEachReportIsNeverToldButTheOperatorsChangeIs) {
  StoreState("/data/a.nev", Seconds(100), Seconds(10), Seconds(50));
  Open();
  Sent();
  uint8_t* ring = instance.views().xmtGlobal;
  platform::StoreRelease(platform::WordAt(ring, qzXMT_TAIL), platform::LoadAcquire(platform::WordAt(ring, qzXMT_HEAD)) + 1);

  for (const char* name : {"/data/a.nev", "/data/b.nev"}) {
    Report({.mode = 3, .flags = 1, .value = 1, .name = name, .length = Seconds(100)});
    ASSERT_TRUE(Arrives([&] { return FileList().size() == 1 && "/data/" + FileList()[0] == name; }));
  }
  PumpUntil([] { return false; }, 300);
  ASSERT_EQ(boxes.boxes.size(), 0u) << boxes.boxes.front().text;

  QTest::mouseClick(Control<QAbstractButton>(IDC_REPEAT), Qt::LeftButton);
  ASSERT_TRUE(PumpUntil([&] { return !boxes.boxes.empty(); }));
  EXPECT_EQ(boxes.boxes[0].text, UnsentRequestsText(1));
  PumpUntil([] { return false; }, 300);
  EXPECT_EQ(boxes.boxes.size(), 1u);
}

TEST_F(TavrelDialogTest, TimeFieldsShowTwoDigitsAndApplyTheRangeWhenLeft) {
  StoreState("/data/a.nev", Seconds(50), 0, Seconds(50));
  Open();
  QTest::mouseClick(Control<QAbstractButton>(IDC_START), Qt::LeftButton);  // pause
  Sent();
  // "Play From" 00:00:05 with 00:00:03 typed into "Play To": the end becomes 00:00:06.
  TypeAndLeave(IDC_FROM_SECONDS, "5", IDC_TO_SECONDS);
  EXPECT_EQ(Text(IDC_FROM_SECONDS), "05");
  std::vector<Request> sent = Sent();
  ASSERT_THAT(Modes(sent), ElementsAre(0, 2));  // the position follows the start
  EXPECT_EQ(sent[0].start, Seconds(5));
  EXPECT_EQ(sent[0].end, Seconds(50));
  EXPECT_EQ(sent[1].value, Seconds(5));
  TypeAndLeave(IDC_TO_SECONDS, "3", IDC_TO_MINUTES);
  EXPECT_EQ(Text(IDC_TO_SECONDS), "03");
  sent = Sent();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent[0].mode, 0);
  EXPECT_EQ(sent[0].start, Seconds(5));
  EXPECT_EQ(sent[0].end, Seconds(6));
  // Letters and a third digit are not taken.
  TypeAndLeave(IDC_TO_MINUTES, "7x12", IDC_TO_HOURS);
  EXPECT_EQ(Text(IDC_TO_MINUTES), "71");
}

TEST_F(TavrelDialogTest, ChoosingAFolderEmptiesTheListAndAsksThePlayer) {
  StoreState("/data/a.nev", Seconds(100), 0, Seconds(100));
  Open();
  Report({.mode = 3, .flags = 1, .value = 1, .name = "/data/a.nev", .length = Seconds(100)});
  ASSERT_TRUE(Arrives([&] { return FileList().size() == 1; }));
  QTest::mouseClick(Control<QAbstractButton>(IDC_START), Qt::LeftButton);  // pause: the folder can be chosen
  Sent();
  std::vector<FileDialogRequest> asked;
  const FileDialogResponder before = SetFileDialogResponder([&](const FileDialogRequest& request) {
    asked.push_back(request);
    return std::optional<std::string>("/mnt/recordings");
  });
  QTest::mouseClick(Control<QAbstractButton>(IDC_BROWSE), Qt::LeftButton);
  SetFileDialogResponder(before);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(asked[0].folder);
  EXPECT_EQ(asked[0].title, "Please select a folder and press 'OK'.");
  EXPECT_EQ(asked[0].initialFolder, "/data/");
  EXPECT_THAT(FileList(), IsEmpty());
  const std::vector<Request> sent = Sent();
  ASSERT_THAT(Modes(sent), ElementsAre(5));
  EXPECT_EQ(sent[0].name, "/mnt/recordings/");
  EXPECT_EQ(user.QueryString(kGeneral, "LastLocation"), "/mnt/recordings/");
}

TEST_F(TavrelDialogTest, SettingsComeBackAndClosingSavesThem) {
  ASSERT_TRUE(user.SetDword(kGeneral, "Repeat", 0));
  ASSERT_TRUE(user.SetDword(kGeneral, "Step", 0));  // read as 1
  ASSERT_TRUE(user.SetString(kGeneral, "LastLocation", "c:\\data\\old\\"));
  StoreState("", 0, 0, 0, 0);
  Open();
  EXPECT_EQ(Sent()[0].name, platform::VeltraneRoot() + "/data/old/");
  EXPECT_EQ(dynamic_cast<CButton*>(dialog.GetDlgItem(IDC_REPEAT))->GetCheck(), BST_UNCHECKED);
  EXPECT_EQ(Text(IDC_STEP_SAMPLES), "1");

  // The main program goes: the dialog closes as Cancel does and keeps its settings.
  dialog.SetDlgItemText(IDC_STEP_SAMPLES, "250");
  dialog.PostMessage(WM_USER, qzRESULT_NO_MAIN_PROGRAM, 0);
  ASSERT_TRUE(PumpUntil([&] { return !dialog.IsWindowVisible(); }));
  EXPECT_FALSE(dialog.DataThreadRuns());
  EXPECT_EQ(user.QueryDword(kWindow, "Show"), uint32_t(SW_SHOWNORMAL));
  EXPECT_TRUE(user.QueryDword(kWindow, "Left"));
  EXPECT_TRUE(user.QueryDword(kWindow, "Bottom"));
  EXPECT_EQ(user.QueryDword(kGeneral, "Repeat"), 0u);
  EXPECT_EQ(user.QueryDword(kGeneral, "Step"), 1u);  // Cancel does not read the dialog
}

TEST_F(TavrelDialogTest, TheCloseBoxReadsTheStepBeforeSaving) {
  StoreState("", 0, 0, 0, 0);
  Open();
  dialog.SetDlgItemText(IDC_STEP_SAMPLES, "250");
  dialog.GetWidget()->close();
  ASSERT_TRUE(PumpUntil([&] { return !dialog.IsWindowVisible(); }));
  EXPECT_EQ(user.QueryDword(kGeneral, "Step"), 250u);
}

TEST(TavrelDialogInstance, AnotherInstanceNamesItselfAndKeepsItsOwnSettings) {
  platform::ui::testing::TestApplication();
  instlib::testing::TestInstance instance(1);
  COvoApp app;
  app.SetArguments({"TavrelGUI", "--instance", "1"});
  app.InitApp("TavrelGUI");
  tavrelgui::testing::StorePlayer(1, "Tavrel file player");
  tavrelgui::testing::StorePlaybackState(1, MakeReport({.mode = 3, .flags = 3, .name = "/data/one/a.nev"}));
  CTavrelGUIDlg dialog;
  ASSERT_TRUE(dialog.Create());
  EXPECT_EQ(dialog.GetWindowText(), "Tavrel File Control\\In1");
  const platform::RegistryTree user = platform::RegistryTree::CurrentUser();
  EXPECT_EQ(user.QueryString(kGeneral + "\\Instance1", "LastLocation"), "/data/one/");
  EXPECT_FALSE(user.QueryString(kGeneral, "LastLocation"));
  EXPECT_THAT(Modes(Decode(instance.DrainGlobal())), ElementsAre(5, 0, 1));
  dialog.DestroyWindow();
}

}  // namespace
