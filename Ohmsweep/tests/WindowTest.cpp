// The wizard page window and the options dialog offscreen, on a test instance of 32
// front-end channels, driven by control id.

#include "ChannelGrid/impedance/tests/MeasurementTesting.h"
#include "ChannelGrid/tests/GridTesting.h"
#include "Ohmsweep/DlgOptions.h"
#include "Ohmsweep/WizardSheet.h"
#include "instlib/testing/TestInstance.h"
#include "platform/kernel/Registry.h"
#include "platform/ui/testing/UiTest.h"

#include <QComboBox>
#include <QDateEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using platform::ui::testing::PumpUntil;

// Each test gets a fresh registry setup and a session of its own. The session is built last, in
// the constructor body, because it takes the profile and the window by reference to objects that
// must already exist; being declared last, it is also destroyed before them.
class OhmsweepWindowTest : public ::testing::Test {
 protected:
  OhmsweepWindowTest() {
    platform::ui::testing::TestApplication();
    grid::testing::FillFrontEndChannels(instance, 1, 32);
    const auto user = platform::RegistryTree::CurrentUser();
    // Two comma-separated serials stored as bytes; the length passed is that of the text, 6 here,
    // without a terminating zero.
    const std::string serials = "123,12";
    user.Set("Software\\Veltrane\\Ohmsweep\\General", "SerialNumbers", platform::kRegBinary, serials.data(),
             serials.size());
    const std::string sterilizations = "EtO,Gamma";
    user.Set("Software\\Veltrane\\Ohmsweep\\General", "Sterilizations", platform::kRegBinary, sterilizations.data(),
             sterilizations.size());
    // Records are separated by commas and their fields by "~": serial number, implant date,
    // sterilization. The record of 12 stands first and counts as the newest, while SerialNumbers
    // puts 123 first, so a page that opens on 12 took it from here and not from the top of the
    // serial list.
    user.SetString("Software\\Veltrane\\Ohmsweep\\General", "CombinedInfo", "12~3/3/2022~Gamma,123~1/2/2020~EtO");
    session = std::make_unique<ohmsweep::RunSession>(profile, ohmsweep::RunWords{}, grid::ReadGridChannels(0), window);
  }
  static std::string Text(CWnd& dialog, int id) { return std::string(dialog.GetDlgItem(id)->GetWindowText()); }
  static bool Visible(CWnd& dialog, int id) { return dialog.GetDlgItem(id)->GetWidget()->isVisible(); }
  // Goes through Qt's mouse handling, so a disabled control does not react, as with a real
  // operator.
  static void Click(CWnd& dialog, int id) {
    QTest::mouseClick(dialog.GetDlgItem(id)->GetWidget(), Qt::LeftButton);
  }
  // Picks an item as a user would. Setting the index in code does not emit activated, which Qt
  // reserves for user choices, so the signal is emitted by hand. A failed ASSERT here leaves only
  // this helper; the calling test goes on.
  static void Choose(CWnd& dialog, int id, const char* item) {
    auto* combo = qobject_cast<QComboBox*>(dialog.GetDlgItem(id)->GetWidget());
    ASSERT_TRUE(combo);
    const int index = combo->findText(item);
    ASSERT_GE(index, 0);
    combo->setCurrentIndex(index);
    emit combo->activated(index);
  }

  instlib::testing::TestInstance instance;
  COvoProfile profile{"Ohmsweep", 0};
  impedance::testing::RecordingWindow window;
  std::unique_ptr<ohmsweep::RunSession> session;
};

TEST_F(OhmsweepWindowTest, TheArrayPageFillsFromTheNewestRecordAndFinishTakesTheFields) {
  CWizardSheet sheet(*session, {ohmsweep::kPageArrayInfo}, {});
  ASSERT_TRUE(sheet.Create());
  EXPECT_EQ(Text(sheet, IDC_PAGE_MESSAGE), ohmsweep::PageText(ohmsweep::kPageArrayInfo));
  for (int id : {IDC_PAGE_SERIAL, IDC_PAGE_DATE, IDC_PAGE_STERILIZATION, IDC_PAGE_COMMENTS, IDC_PAGE_OPT_OUT})
    EXPECT_TRUE(Visible(sheet, id)) << id;
  // "then click Next to Continue": Next is there and enabled, Finish is not.
  EXPECT_TRUE(Visible(sheet, ID_WIZNEXT));
  EXPECT_TRUE(sheet.GetDlgItem(ID_WIZNEXT)->GetWidget()->isEnabled());
  EXPECT_FALSE(Visible(sheet, ID_WIZFINISH));
  // The fields show the first record, "12~3/3/2022~Gamma", before anything is chosen.
  EXPECT_EQ(Text(sheet, IDC_PAGE_SERIAL), "12");
  EXPECT_EQ(Text(sheet, IDC_PAGE_DATE), "3/3/2022");
  EXPECT_EQ(Text(sheet, IDC_PAGE_STERILIZATION), "Gamma");

  Choose(sheet, IDC_PAGE_SERIAL, "123");
  EXPECT_EQ(Text(sheet, IDC_PAGE_DATE), "1/2/2020");
  EXPECT_EQ(Text(sheet, IDC_PAGE_STERILIZATION), "EtO");
  // The text holds a comma, the character that separates stored records; the session must still
  // receive the comment whole.
  sheet.GetDlgItem(IDC_PAGE_COMMENTS)->SetWindowText("left, then right");
  // This is the sheet's only page, so Next ends the wizard: the window hides, the run is not
  // cancelled and the fields are in the session.
  Click(sheet, ID_WIZNEXT);
  EXPECT_FALSE(sheet.GetWidget()->isVisible());
  EXPECT_FALSE(session->Cancelled());
  EXPECT_EQ(session->Array().serialNumber, "123");
  EXPECT_EQ(session->Array().implantDate, "1/2/2020");
  EXPECT_EQ(session->Array().comment, "left, then right");
}

// A serial number without a stored record is said so, on the array page and in the
// options; the implant date is chosen on a date picker.
TEST_F(OhmsweepWindowTest, ASerialWithoutARecordIsReportedAndTheDateIsAPicker) {
  // 77 is a known serial, but CombinedInfo has no record for it. The session already exists at
  // this point, so the test also relies on the serial list being read later than that.
  const std::string serials = "123,12,77";
  platform::RegistryTree::CurrentUser().Set("Software\\Veltrane\\Ohmsweep\\General", "SerialNumbers",
                                            platform::kRegBinary, serials.data(), serials.size());
  // Collects message boxes from the sheet and the dialog alike, so the counts below run on: 1, 2,
  // then 3.
  platform::ui::testing::MessageBoxRecorder boxes;
  CWizardSheet sheet(*session, {ohmsweep::kPageArrayInfo}, {});
  ASSERT_TRUE(sheet.Create());
  auto* picker = qobject_cast<QDateEdit*>(sheet.GetDlgItem(IDC_PAGE_DATE)->GetWidget());
  ASSERT_TRUE(picker) << "the implant date is a date picker";
  EXPECT_EQ(picker->date(), QDate(2022, 3, 3));
  EXPECT_EQ(Text(sheet, IDC_PAGE_DATE), "3/3/2022");
  // A day above 12 settles the order of the text: month, day, year, so November 30 reads
  // "11/30/2021".
  picker->setDate(QDate(2021, 11, 30));
  EXPECT_EQ(Text(sheet, IDC_PAGE_DATE), "11/30/2021");
  EXPECT_TRUE(boxes.boxes.empty());

  Choose(sheet, IDC_PAGE_SERIAL, "77");
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Error getting previous values");
  EXPECT_EQ(boxes.boxes[0].caption, "Ohmsweep");
  // Nothing of record 12 may stay behind under serial 77: the date and the sterilization are both
  // empty.
  EXPECT_EQ(session->Array().implantDate, "");
  EXPECT_EQ(Text(sheet, IDC_PAGE_STERILIZATION), "");
  sheet.DestroyWindow();

  // The options open on the view's serial number, 77: no record either.
  CDlgOptions dialog(*session);
  ASSERT_TRUE(dialog.Create());
  ASSERT_TRUE(qobject_cast<QDateEdit*>(dialog.GetDlgItem(IDC_OPT_DATE)->GetWidget()));
  // Opening the dialog raised the second box by itself, before any choice was made in it.
  ASSERT_EQ(boxes.boxes.size(), 2u);
  // 123 has a record, so this choice adds no box; the third one comes only when 77 is chosen
  // again.
  Choose(dialog, IDC_OPT_SERIAL, "123");
  EXPECT_EQ(Text(dialog, IDC_OPT_DATE), "1/2/2020");
  Choose(dialog, IDC_OPT_SERIAL, "77");
  ASSERT_EQ(boxes.boxes.size(), 3u);
  EXPECT_EQ(boxes.boxes[2].text, "Error getting previous values");
  EXPECT_EQ(Text(dialog, IDC_OPT_STERILIZATION), "");
}

// Both sheets share one session, so the recording page must be seen to end uncancelled before the
// reference page is cancelled.
TEST_F(OhmsweepWindowTest, TheRecordingPageFinishesByItselfAndCancellingTheReferencePageIsACancel) {
  CWizardSheet recording(*session, {ohmsweep::kPageRecording}, {});
  ASSERT_TRUE(recording.Create());
  EXPECT_TRUE(Visible(recording, IDC_STOP_RECORDING));
  EXPECT_EQ(Text(recording, IDC_STOP_RECORDING), "Stop Recording");
  // Nothing is clicked: the event loop runs until the page's own end hides the sheet.
  ASSERT_TRUE(PumpUntil([&] { return !recording.GetWidget()->isVisible(); }));
  EXPECT_FALSE(session->Cancelled());

  CWizardSheet reference(*session, {ohmsweep::kPageReference}, {});
  ASSERT_TRUE(reference.Create());
  // The reference page offers no Next at this point, which leaves Cancel as the way out tried
  // here.
  EXPECT_FALSE(reference.GetDlgItem(ID_WIZNEXT)->GetWidget()->isEnabled());
  Click(reference, IDCANCEL);
  EXPECT_TRUE(session->Cancelled());
}

// Next counts only while the page offers it: a press that comes after the head-stage
// page has given way to the collection (a second click, or one queued behind the first)
// leaves the collection running instead of ending it.
TEST_F(OhmsweepWindowTest, APressOfNextCountsOnlyWhileThePageOffersIt) {
  CWizardSheet sheet(*session, {ohmsweep::kPageHeadstageToImpedance, ohmsweep::kPageHeadstageCollect}, {});
  ASSERT_TRUE(sheet.Create());
  // Sends the button's command straight to the sheet. A mouse click would be stopped by a disabled
  // or hidden button, whereas this reaches the handler, which has to refuse it itself.
  const auto press = [&] { sheet.SendMessage(WM_COMMAND, MAKEWPARAM(ID_WIZNEXT, BN_CLICKED), 0); };
  press();
  EXPECT_EQ(Text(sheet, IDC_PAGE_MESSAGE), ohmsweep::PageText(ohmsweep::kPageHeadstageCollect));
  // The first press moved on to the collection; these two arrive late and must change neither the
  // page nor the session.
  press();
  press();
  EXPECT_EQ(Text(sheet, IDC_PAGE_MESSAGE), ohmsweep::PageText(ohmsweep::kPageHeadstageCollect));
  EXPECT_TRUE(sheet.GetWidget()->isVisible()) << "the collection was ended";
  EXPECT_FALSE(session->Cancelled());
  // Cancel still works during the collection, so ignoring Next does not lock the operator in.
  Click(sheet, IDCANCEL);
  EXPECT_TRUE(session->Cancelled());
}

TEST_F(OhmsweepWindowTest, OptionsFillFromTheNewestRecordAndChangeTheViewOnlyWithOk) {
  platform::ui::testing::MessageBoxRecorder boxes;
  CDlgOptions dialog(*session);
  // The values are set before Create, and the later check of 900 against the maximum relies on the
  // 800 given here.
  dialog.m_dM = 5.4;
  dialog.m_dMinValue = 50;
  dialog.m_dMaxValue = 800;
  ASSERT_TRUE(dialog.Create());
  EXPECT_EQ(Text(dialog, IDC_OPT_SERIAL), "12");
  EXPECT_EQ(Text(dialog, IDC_OPT_DATE), "3/3/2022");
  EXPECT_FALSE(dialog.GetDlgItem(IDC_OPT_M)->GetWidget()->isEnabled());
  auto* serials = qobject_cast<QComboBox*>(dialog.GetDlgItem(IDC_OPT_SERIAL)->GetWidget());
  ASSERT_TRUE(serials);
  EXPECT_EQ(serials->count(), 2);

  // Typing a serial looks nothing up; choosing one does.
  dialog.GetDlgItem(IDC_OPT_SERIAL)->SetWindowText("999");
  EXPECT_EQ(Text(dialog, IDC_OPT_DATE), "3/3/2022");
  Choose(dialog, IDC_OPT_SERIAL, "123");
  EXPECT_EQ(Text(dialog, IDC_OPT_DATE), "1/2/2020");
  EXPECT_EQ(session->Array().serialNumber, "") << "the view follows only with OK";

  // Opt-out disables the fields at once; unchecking it again lists each item once.
  Click(dialog, IDC_OPT_OUT);
  EXPECT_FALSE(dialog.GetDlgItem(IDC_OPT_SERIAL)->GetWidget()->isEnabled());
  // The box is checked in the dialog only; the session keeps its own setting while the dialog is
  // open.
  EXPECT_FALSE(session->OptOut());
  Click(dialog, IDC_OPT_OUT);
  EXPECT_TRUE(dialog.GetDlgItem(IDC_OPT_SERIAL)->GetWidget()->isEnabled());
  EXPECT_EQ(serials->count(), 2);

  // A minimum above the maximum is refused and the dialog stays.
  dialog.GetDlgItem(IDC_OPT_MIN)->SetWindowText("900");
  Click(dialog, IDOK);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, CDlgOptions::kMinAboveMaxText);
  EXPECT_TRUE(dialog.GetWidget()->isVisible());
  dialog.GetDlgItem(IDC_OPT_MIN)->SetWindowText("40");
  Click(dialog, IDOK);
  EXPECT_FALSE(dialog.GetWidget()->isVisible());
  // After OK the results are read from the dialog's members: the new minimum, the serial chosen
  // earlier and the opt-out, which was checked and unchecked again.
  EXPECT_EQ(dialog.m_dMinValue, 40.0);
  EXPECT_EQ(dialog.m_array.serialNumber, "123");
  EXPECT_FALSE(dialog.m_bOptOut);
}

}  // namespace
