// "Thresholding" offscreen on a real instance this test created, driven by control id:
// preview packets reach the dialog through the receive ring and its data thread, the
// requests it sends are read back from the global transmit ring, and message 1124 is
// received by a stand-in for the main program's window, whose handle the image names.

#include "Levelgate/DlgLevelgate.h"

#include "instlib/app/OvoApp.h"
#include "instlib/qzLib.h"
#include "platform/kernel/Registry.h"
#include "platform/ui/testing/UiTest.h"
#include "utilities/testing/MainProgram.h"
#include "utilities/testing/SmallInstrument.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using platform::ui::testing::PumpUntil;
using utilities::testing::ThresholdRequest;

// Keeps the RMS multipliers posted to it, as the main program's window would receive them.
class CStandInMainWindow : public CWnd {
 public:
  std::vector<float> multipliers;

 protected:
  // The float travels as its bit pattern, not as a converted number. The cast to 32 bits gives
  // bit_cast a source the size of a float, and lParam has to stay 0.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == qzMSG_SET_RMS_MULTIPLIER) {
      EXPECT_EQ(lParam, 0);
      multipliers.push_back(std::bit_cast<float>(uint32_t(wParam)));
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

class LevelgateDialogTest : public ::testing::Test {
 protected:
  // The window needs its handle before the image can name it, and both settings are in place
  // before a test calls Open. The -6.25 is the multiplier the tests below start from unless they
  // write another one first.
  LevelgateDialogTest() {
    platform::ui::testing::TestApplication();
    app.SetArguments({"Levelgate"});
    app.InitApp("Levelgate");
    mainWindow.CreateEx(0, "Nexora", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0);
    cfg().mainWindow = mainWindow.m_hWnd;
    cfg().rmsMultiplier = -6.25f;
  }
  ~LevelgateDialogTest() override {
    if (dialog && dialog->GetWidget()) dialog->DestroyWindow();
  }
  qzCFGBUFF& cfg() { return *reinterpret_cast<qzCFGBUFF*>(instance.views().cfg); }

  // A second call constructs the new dialog before the old object is deleted. The ASSERT leaves
  // only this helper when Create fails; the test itself goes on.
  void Open() {
    dialog = std::make_unique<CDlgLevelgate>();
    ASSERT_TRUE(dialog->Create());
  }
  // Widget has to be the Qt class behind the control: for another class the cast gives null, and
  // callers use the result unchecked.
  template <typename Widget>
  Widget* Control(int id) {
    return dynamic_cast<Widget*>(dialog->GetDlgItem(id)->GetWidget());
  }
  void Click(int id) { QTest::mouseClick(Control<QAbstractButton>(id), Qt::LeftButton); }
  bool Enabled(int id) { return dialog->GetDlgItem(id)->IsWindowEnabled(); }
  std::string Text(int id) {
    CString text;
    dialog->GetDlgItemText(id, text);
    return text.c_str();
  }
  // The Backspace empties the box as an edit of its own, then every character is one more edit.
  // Tests that count posted multipliers depend on these steps.
  void Retype(int id, const char* text) {
    QLineEdit* edit = Control<QLineEdit>(id);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
  }
  // Each tick brings what the instrument sends: a heartbeat and a preview of every
  // listed channel, the quiet ones with energy 0. -> whether `done` came about.
  bool TicksUntil(const std::vector<uint32_t>& channels, const std::vector<uint32_t>& quiet,
                  const std::function<bool()>& done) {
    // Everything is injected before the tick, and `done` is asked after it, once per pass. A
    // channel therefore gains one preview per pass, and 100 previews take at least 100 passes.
    // False means the wait ran out.
    return PumpUntil([&] {
      instance.Inject(utilities::testing::Heartbeat());
      for (uint32_t channel : channels) instance.Inject(utilities::testing::Preview(channel, 100));
      for (uint32_t channel : quiet) instance.Inject(utilities::testing::Preview(channel, 0));
      instance.Tick();
      return done();
    });
  }
  std::vector<ThresholdRequest> SentThresholds(const std::vector<instlib::testing::Packet>& sent) {
    return utilities::testing::ThresholdRequests(sent);
  }

  instlib::testing::TestInstance instance;
  utilities::testing::SmallInstrument instrument{instance};
  COvoApp app;
  CStandInMainWindow mainWindow;
  platform::ui::testing::MessageBoxRecorder boxes{{IDYES, IDYES, IDYES}};
  std::unique_ptr<CDlgLevelgate> dialog;
};

TEST_F(LevelgateDialogTest, OpensOnTheMainProgramsMultiplierAndHandsItBack) {
  instrument.AddFrontEnd();
  // Has to precede Open, which is when the dialog takes its multiplier from the image.
  cfg().rmsMultiplier = -4.5f;
  Open();
  EXPECT_EQ(dialog->GetWindowText(), "Thresholding");
  EXPECT_EQ(Text(IDC_MULTIPLIER), "-4.500");
  EXPECT_EQ(Text(IDC_VALUE), "-65");
  EXPECT_TRUE(dialog->IsDlgButtonChecked(IDC_RMS_MODE));
  EXPECT_FALSE(dialog->IsDlgButtonChecked(IDC_VALUE_MODE));
  EXPECT_TRUE(Enabled(IDC_MULTIPLIER));
  EXPECT_FALSE(Enabled(IDC_VALUE));
  EXPECT_EQ(dialog->WorkspaceEntryNumber(), 1u);
  EXPECT_EQ(dialog->Collection().Multiplier(), -4.5f);
  ASSERT_TRUE(PumpUntil([&] { return !mainWindow.multipliers.empty(); }));
  EXPECT_THAT(mainWindow.multipliers, ElementsAre(-4.5f));
}

// The box passes through "", "-", "-5", "-5.", "-5.2", "-5.25", then by Backspace "-5.2" and
// "-5.", and ends as "-5.x". With the -6.25 posted on opening, the six texts that read as numbers
// make seven messages.
TEST_F(LevelgateDialogTest, OnlyNumbersTypedAreHandedToTheMainProgram) {
  Open();
  ASSERT_TRUE(PumpUntil([&] { return mainWindow.multipliers.size() == 1; }));
  Retype(IDC_MULTIPLIER, "-5.25");
  QTest::keyClick(Control<QLineEdit>(IDC_MULTIPLIER), Qt::Key_Backspace);
  QTest::keyClick(Control<QLineEdit>(IDC_MULTIPLIER), Qt::Key_Backspace);
  QTest::keyClicks(Control<QLineEdit>(IDC_MULTIPLIER), "x");
  ASSERT_TRUE(PumpUntil([&] { return mainWindow.multipliers.size() >= 5; }));
  PumpUntil([] { return false; }, 300);  // nothing more is on its way
  // "" and "-" post nothing, nor does "-5.x"; "-5." is -5 again.
  EXPECT_THAT(mainWindow.multipliers, ElementsAre(-6.25f, -5.0f, -5.0f, -5.2f, -5.25f, -5.2f, -5.0f));
  EXPECT_EQ(dialog->Collection().Multiplier(), -5.0f) << "the last number stays in force";
}

// Energy 100 is an RMS of 10, and -6.25 x 10 = -62.5 goes out as -62. The narrow channel's range
// ends at -40, so its threshold stops there. The quiet channel gets no request and causes the
// second box, while the serial input gets none although previews of it arrive.
TEST_F(LevelgateDialogTest, NoiseModeSetsEveryAnalogInputFromItsPreviews) {
  const uint32_t a = instrument.AddFrontEnd();
  const uint32_t narrow = instrument.AddFrontEnd({-40, 30, -8191, 8191, 1, "uV"});
  const uint32_t quiet = instrument.AddFrontEnd();
  const uint32_t serial = instrument.AddSerialInput();
  const uint32_t b = instrument.AddFrontEnd();
  Open();
  Click(IDC_SET_ALL);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, kConfirmAllText);
  EXPECT_EQ(boxes.boxes[0].caption, "Levelgate");
  EXPECT_EQ(boxes.boxes[0].type, UINT(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2));
  EXPECT_FALSE(Enabled(IDC_SET_ALL));
  EXPECT_FALSE(Enabled(IDC_MULTIPLIER));
  EXPECT_TRUE(dialog->Collection().IsCollecting());
  // Four front ends at 100 previews each; the serial input is not counted.
  EXPECT_EQ(Control<QProgressBar>(IDC_PROGRESS)->maximum(), 400);

  std::vector<instlib::testing::Packet> sent;
  // Draining removes the packets from the ring, so each pass adds its share to `sent`, and the
  // checks below see the whole collection.
  ASSERT_TRUE(TicksUntil({a, narrow, serial, b}, {quiet}, [&] {
    for (auto& packet : instance.DrainGlobal()) sent.push_back(std::move(packet));
    return !dialog->IsWindowVisible();
  })) << "the dialog closes itself once the thresholds are set";
  EXPECT_THAT(SentThresholds(sent), ElementsAre(ThresholdRequest{a, -62}, ThresholdRequest{narrow, -40},
                                                ThresholdRequest{b, -62}));
  EXPECT_GE(utilities::testing::PreviewRequests(sent), 4u) << "every 26th of at least 100 heartbeats";
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[1].text, kWithoutSignalText);
  EXPECT_EQ(boxes.boxes[1].type, UINT(MB_OK | MB_ICONINFORMATION));
  // The dialog has only hidden itself so far; its window is destroyed here, before the registry
  // value is read.
  dialog->DestroyWindow();
  EXPECT_TRUE(platform::RegistryTree::CurrentUser().QueryDword("Software\\Veltrane\\Levelgate\\Window", "Show"));
}

TEST_F(LevelgateDialogTest, AnsweringNoChangesNothingAndKeepsTheDialogOpen) {
  instrument.AddFrontEnd();
  // This recorder takes over from the fixture's, which would answer Yes. It holds one No for each
  // mode's question.
  platform::ui::testing::MessageBoxRecorder no({IDNO, IDNO});
  Open();
  Click(IDC_SET_ALL);
  Click(IDC_VALUE_MODE);
  Click(IDC_SET_ALL);
  EXPECT_EQ(no.boxes.size(), 2u);
  EXPECT_TRUE(dialog->IsWindowVisible());
  EXPECT_TRUE(Enabled(IDC_SET_ALL));
  EXPECT_FALSE(dialog->Collection().IsCollecting());
  // A heartbeat and a further wait give a collection started by mistake the chance to send
  // something. The ring is then checked for packets of every kind, not just thresholds.
  instance.Inject(utilities::testing::Heartbeat());
  instance.Tick();
  PumpUntil([] { return false; }, 300);
  EXPECT_THAT(instance.DrainGlobal(), IsEmpty());
}

// The default -65 is scaled by digital over analog range and loses its fraction: -65 x 32767 /
// 8191 = -260.02 gives -260, and -65 x 32764 / 5000 = -425.9 gives -425. The digital input gets no
// request, nor does the front end whose fifth number is 0.
TEST_F(LevelgateDialogTest, TheFixedValueModeConvertsMicrovoltsAndCloses) {
  const uint32_t a = instrument.AddFrontEnd({-32767, 32767, -8191, 8191, 1, "uV"});
  const uint32_t module = instrument.AddFrontEnd({-32764, 32764, -5000, 5000, 1, "mV"});
  instrument.AddDigitalInput();
  const uint32_t noGain = instrument.AddFrontEnd({-32764, 32764, -8191, 8191, 0, "uV"});
  Open();
  Click(IDC_VALUE_MODE);
  EXPECT_FALSE(Enabled(IDC_MULTIPLIER));
  EXPECT_TRUE(Enabled(IDC_VALUE));
  Click(IDC_SET_ALL);
  EXPECT_FALSE(dialog->IsWindowVisible());
  EXPECT_THAT(SentThresholds(instance.DrainGlobal()), ElementsAre(ThresholdRequest{a, -260}, ThresholdRequest{module, -425}))
      << "a channel whose scaling cannot convert keeps its threshold: " << noGain;

  // Back in the other mode, Enter sets the value typed.
  Open();
  Click(IDC_VALUE_MODE);
  // 100000 scales to about 400000 on the first channel and 655000 on the second, so each request
  // carries the top of its channel's digital range, 32767 and 32764.
  Retype(IDC_VALUE, "100000");
  QTest::keyClick(Control<QLineEdit>(IDC_VALUE), Qt::Key_Return);
  EXPECT_FALSE(dialog->IsWindowVisible());
  EXPECT_THAT(SentThresholds(instance.DrainGlobal()), ElementsAre(ThresholdRequest{a, 32767}, ThresholdRequest{module, 32764}));
}

TEST_F(LevelgateDialogTest, CancelDuringTheCollectionSetsNothing) {
  const uint32_t a = instrument.AddFrontEnd();
  Open();
  Click(IDC_SET_ALL);
  ASSERT_TRUE(dialog->Collection().IsCollecting());
  TicksUntil({a}, {}, [&] { return Control<QProgressBar>(IDC_PROGRESS)->value() >= 0; });
  Click(IDC_CANCEL_COLLECTION);
  EXPECT_FALSE(dialog->IsWindowVisible());
  EXPECT_FALSE(dialog->Collection().IsCollecting());
  // Only threshold requests are looked at, so preview requests sent before the cancel do not
  // matter.
  EXPECT_THAT(SentThresholds(instance.DrainGlobal()), IsEmpty());
}

// The Set All button is disabled during a collection, so the key goes to the dialog itself. The
// second question shows that Enter still starts the action.
TEST_F(LevelgateDialogTest, EnterDuringTheCollectionAsksAgainAndStartsAfresh) {
  instrument.AddFrontEnd();
  platform::ui::testing::MessageBoxRecorder twice({IDYES, IDYES});
  Open();
  Click(IDC_SET_ALL);
  QTest::keyClick(dialog->GetWidget(), Qt::Key_Return);
  EXPECT_EQ(twice.boxes.size(), 2u);
  EXPECT_TRUE(dialog->Collection().IsCollecting());
}

// Stands outside the fixture, whose test instance is the default one. The number given to
// TestInstance and the one after --instance have to agree.
TEST(LevelgateDialogInstance, TheTitleNamesAnInstanceOtherThanTheFirst) {
  platform::ui::testing::TestApplication();
  instlib::testing::TestInstance instance(2);
  COvoApp app;
  app.SetArguments({"Levelgate", "--instance", "2"});
  app.InitApp("Levelgate");
  CDlgLevelgate dialog;
  ASSERT_TRUE(dialog.Create());
  EXPECT_EQ(dialog.GetWindowText(), "Thresholding\\Instance2");
  dialog.DestroyWindow();
}

}  // namespace
