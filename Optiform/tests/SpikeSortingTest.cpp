// The spike sorting dialog: the layout of each method, the statistics, freeze time and
// artifact rejection requests, the k-means settings of the instance, the reports that
// arrive while it is open, and restarting the sorter around a recording.

#include "Optiform/CDlgSpikeSorting.h"
#include "Optiform/tests/OptiformWorld.h"
#include "instlib/app/OvoProfile.h"
#include "instlib/qzRecordText.h"
#include "platform/kernel/Registry.h"

#include <QLineEdit>
#include <QTest>

#include <cstring>
#include <set>

namespace optiform_test {
namespace {

using D = CDlgSpikeSorting;
using platform::ui::testing::MessageBoxRecorder;

// Drives the spike sorting dialog as a user would and compares the packets it sends with the
// configuration it was opened on. The fixture fills the configuration in cfg before a dialog is
// created, because the dialog loads its fields from there. A test then picks a method, types, and
// presses OK, Apply or Restart, and TakeSent hands over and clears what went out. The recording
// state is also read from cfg, so Record plays the part of the recorder, while a statistics report
// arrives as a packet through Send.
class SpikeSortingTest : public OptiformWorld {
 protected:
  void SetUp() override {
    OptiformWorld::SetUp();
    qzPKT_SS_STATISTICS& s = cfg->statistics;
    s.updateSpikes = 300;
    // Code 3 is the histogram method, so a dialog opens wide unless a test changes this.
    s.autoalg = 3;
    // Not zero on purpose of the OK test, which expects the dialog to send mode 0 whatever was
    // stored.
    s.mode = 1;
    // The fields for these four factors stay hidden under each listed method. Their distinct
    // values show whether hidden fields go back unchanged and unswapped.
    s.minClusterPairSpreadFactor = 9.0f;
    s.maxSubclusterSpreadFactor = 7.5f;
    s.minClusterHistCorrMajMeasure = 0.75f;
    s.maxClusterPairHistCorrMajMeasure = 0.5f;
    s.clusterHistValleyPercentage = 0.5f;
    s.clusterHistClosePeakPercentage = 0.25f;
    // This is 1/64, exact in binary, so its percentage shows as 1.5625 without rounding noise.
    s.clusterHistMinPeakPercentage = 0.015625f;
    s.waveBasisSize = 1000;
    s.waveSampleSize = 4;
    // The order is mode, time-out in minutes, elapsed minutes. The values differ from those of the
    // next line, so a mix-up of the two controls would show.
    cfg->status.cntlUnitStats = {1, 2.5f, 0.5f};
    cfg->status.cntlNumUnits = {1, 5.0f, 1.0f};
    cfg->artifReject.maxSimulChans = 6;
    cfg->artifReject.refractoryCount = 12;
  }

  // Qt counts a widget as visible only when its ancestors are shown too, so these checks need the
  // dialog itself on screen.
  static bool Visible(CDialog& dialog, int id) { return dialog.GetDlgItem(id)->GetWidget()->isVisible(); }
  static int Width(CDialog& dialog) {
    CRect client;
    dialog.GetClientRect(&client);
    return client.Width();
  }

  // Keeps the order of sending, so a comparison with a list also checks the sequence.
  static std::vector<uint16_t> Types(const std::vector<Packet>& sent) {
    std::vector<uint16_t> types;
    for (const Packet& packet : sent) types.push_back(instlib::testing::Header(packet)->type);
    return types;
  }
  // Writes the recorder's state straight into the configuration; the dialog learns of it by
  // looking there.
  void Record(uint32_t options) {
    cfg->fileinfo.header.chid = qzCHID_CONFIG;
    cfg->fileinfo.header.type = qzTYPE_FILECFG_REPORT;
    // The length counts 32-bit words after the header, hence the division by four.
    cfg->fileinfo.header.dlen = (sizeof cfg->fileinfo - qzPKT_HEADER_SIZE) / 4;
    cfg->fileinfo.options = options;
  }
  // Sends the button's command directly, because the layout test expects the restart button to be
  // hidden under each method, where a mouse click could not reach it.
  static void Restart(CDialog& dialog) { dialog.SendMessage(WM_COMMAND, MAKEWPARAM(D::kRestartId, BN_CLICKED), 0); }
};

// Which method-dependent controls each method shows (frames and their notes aside).
TEST_F(SpikeSortingTest, EachMethodShowsItsOwnControlsAndTheHistogramWidensTheDialog) {
  CDlgSpikeSorting dialog(nullptr);
  ASSERT_TRUE(dialog.Create());
  auto* combo = dialog.GetDlgItem(D::kMethodId);
  EXPECT_EQ(static_cast<CComboBox*>(combo)->GetCount(), 4);
  const std::set<int> common{D::kFreezeTimeId, D::kUpdateRateId};
  const std::set<int> pca{D::kWaveBasisSizeId, D::kUpdateBasisId};
  const std::set<int> kmeans{D::kWaveBasisSizeId, D::kUpdateBasisId, D::kOutlierRemovalId, D::kMinGroupSizeId,
                             D::kMergeCentroidsId, D::kNbrGroupsId};
  const std::set<int> histogram{D::kFreezeTimeId, D::kUpdateRateId, D::kValleyId, D::kClosePeakId, D::kMinPeakId};
  // Includes the spread and correlation fields, which are in none of the sets above and must
  // therefore stay hidden in each row.
  const int edits[] = {D::kFreezeTimeId,  D::kUpdateRateId,      D::kMinPairSpreadId,  D::kMaxSubclusterSpreadId,
                       D::kMinCorrelationId, D::kMaxPairCorrelationId, D::kValleyId,  D::kClosePeakId,
                       D::kMinPeakId,     D::kWaveBasisSizeId,   D::kUpdateBasisId,    D::kOutlierRemovalId,
                       D::kMinGroupSizeId, D::kMergeCentroidsId, D::kNbrGroupsId};
  struct Row {
    int comboRow;
    const char* name;
    std::set<int> shown;
    const char* first;
    const char* second;
    const char* button;
    bool wide;
  };
  // The dialog opens on row 3, so this order makes it shrink, widen again and shrink once more. A
  // layout that worked in one direction only would fail.
  const Row rows[] = {
      {0, "Manual PCA", pca, "Wave Basis Size", "Update Basis Multiplier", "Build PCA", false},
      {3, "Histogram Peak Count", histogram, "Valley Percentage", "Close Peak Percentage", "Rebuild", true},
      {1, "k-means PCA", kmeans, "Wave Basis Size", "Update Basis Multiplier", "Build PCA", false},
      {2, "DBSCAN PCA", pca, "Wave Basis Size", "Update Basis Multiplier", "Build PCA", false},
  };
  // The stored method is the histogram: the dialog opens wide.
  EXPECT_EQ(static_cast<CComboBox*>(combo)->GetCurSel(), 3);
  // Measured before the first switch; returning to the histogram must give back exactly this
  // width.
  const int wideWidth = Width(dialog);
  EXPECT_TRUE(Visible(dialog, D::kHistogramPictureTwoId));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PickComboRow(combo, row.comboRow);
    // Checks both ways: a field in the set must be visible and a field outside it hidden.
    for (int id : edits) EXPECT_EQ(Visible(dialog, id), row.shown.count(id) == 1) << id;
    // The two label controls and the button are shared by the methods and change their text with
    // the choice.
    EXPECT_EQ(ItemText(dialog, D::kFirstLabelId), row.first);
    EXPECT_EQ(ItemText(dialog, D::kSecondLabelId), row.second);
    EXPECT_EQ(ItemText(dialog, D::kRestartId), row.button);
    EXPECT_FALSE(Visible(dialog, D::kRestartId));
    EXPECT_EQ(Visible(dialog, D::kHistogramPictureOneId), row.wide);
    EXPECT_EQ(Visible(dialog, D::kSortingFrameId), !row.wide);
    EXPECT_EQ(Visible(dialog, D::kWideSortingFrameId), row.wide);
    EXPECT_EQ(Visible(dialog, D::kSimulChansNoteId), !row.wide);
    EXPECT_EQ(Visible(dialog, D::kWideRefractoryNoteId), row.wide);
    if (row.wide) {
      EXPECT_EQ(Width(dialog), wideWidth);
    } else {
      // The narrow form must be clearly smaller, under two thirds of the wide one: for 900 pixels,
      // under 600.
      EXPECT_LT(Width(dialog), wideWidth * 2 / 3);
      EXPECT_TRUE(Visible(dialog, D::kFirstNoteId));
      EXPECT_EQ(ItemText(dialog, D::kFirstNoteId), "The number of waveforms to use to calculate the PCA basis vectors");
    }
  }
  // These are the stored method codes, not combo rows: Manual PCA is row 0 but code 5. Codes
  // without a name, here 4 and 0, give an empty text.
  for (int code : {3, 5, 7, 8, 9, 4, 0})
    EXPECT_EQ(std::string(CDlgSpikeSorting::GetSortChoiceString(code)),
              code == 3   ? "Histogram Peak Count"
              : code == 5 ? "Manual PCA"
              : code == 7 ? "k-means PCA"
              : code == 8 ? "EM-clustering PCA"
              : code == 9 ? "DBSCAN PCA"
                          : "");
}

TEST_F(SpikeSortingTest, OkSendsStatisticsFreezeTimeAndArtifactRejectionAndKeepsTheKMeansTexts) {
  CDlgSpikeSorting dialog(nullptr);
  // The k-means texts are not part of the statistics packet. The caller sets them before Create,
  // which puts them in the fields, and reads them back after OK.
  dialog.m_strNbrGroups = "5";
  dialog.m_strMergeCentroids = "1.0";
  dialog.m_strMinGroupSize = "20";
  dialog.m_strOutlierRemoval = "3.0";
  ASSERT_TRUE(dialog.Create());
  EXPECT_EQ(ItemText(dialog, D::kUpdateRateId), "300");
  // Stored as a fraction and shown as a percentage: 0.5 becomes 50.
  EXPECT_EQ(ItemText(dialog, D::kValleyId), "50");
  EXPECT_EQ(ItemText(dialog, D::kClosePeakId), "25");
  EXPECT_EQ(ItemText(dialog, D::kMinPeakId), "1.5625");
  // The freeze time is the time-out of cntlNumUnits (5), not that of cntlUnitStats (2.5).
  EXPECT_EQ(ItemText(dialog, D::kFreezeTimeId), "5");
  EXPECT_EQ(ItemText(dialog, D::kMaxSimulChansId), "6");
  EXPECT_EQ(ItemText(dialog, D::kRefractoryId), "12");
  EXPECT_EQ(ItemText(dialog, D::kNbrGroupsId), "5");

  PickComboRow(dialog.GetDlgItem(D::kMethodId), 1);  // k-means PCA
  // k-means hides the freeze time, yet what is typed there is still sent, as the status check
  // below shows.
  TypeInto(dialog, D::kFreezeTimeId, "7.5");
  TypeInto(dialog, D::kRefractoryId, "30");
  TypeInto(dialog, D::kWaveBasisSizeId, "2000");
  TypeInto(dialog, D::kNbrGroupsId, "8");
  TypeInto(dialog, D::kOutlierRemovalId, "2.5");
  ClickItem(dialog, IDOK);
  EXPECT_FALSE(dialog.IsListening());

  const auto sent = TakeSent();
  // One request for each group of settings, in this fixed order.
  EXPECT_EQ(Types(sent), (std::vector<uint16_t>{qzTYPE_SS_STATISTICS_SET, qzTYPE_SS_STATUS_SET,
                                                qzTYPE_SS_ARTIF_REJECT_SET}));
  const auto statistics = Requests<qzPKT_SS_STATISTICS>(sent, qzTYPE_SS_STATISTICS_SET);
  ASSERT_EQ(statistics.size(), 1u);
  const qzPKT_SS_STATISTICS& s = statistics[0];
  // Twelve words, one for each of the twelve values checked below.
  EXPECT_EQ(s.header.dlen, 12);
  EXPECT_EQ(s.updateSpikes, 300u);
  // Row 1 of the combo is stored as code 7.
  EXPECT_EQ(s.autoalg, 7u);
  EXPECT_EQ(s.mode, 0u);
  // From here to the percentages nothing was typed, so the loaded values must come back as they
  // were.
  EXPECT_FLOAT_EQ(s.minClusterPairSpreadFactor, 9.0f);
  EXPECT_FLOAT_EQ(s.maxSubclusterSpreadFactor, 7.5f);
  EXPECT_FLOAT_EQ(s.minClusterHistCorrMajMeasure, 0.75f);
  EXPECT_FLOAT_EQ(s.maxClusterPairHistCorrMajMeasure, 0.5f);
  EXPECT_FLOAT_EQ(s.clusterHistValleyPercentage, 0.5f);
  EXPECT_FLOAT_EQ(s.clusterHistClosePeakPercentage, 0.25f);
  EXPECT_FLOAT_EQ(s.clusterHistMinPeakPercentage, 0.015625f);
  EXPECT_EQ(s.waveBasisSize, 2000u);
  EXPECT_EQ(s.waveSampleSize, 4u);
  const auto status = Requests<qzPKT_SS_STATUS>(sent, qzTYPE_SS_STATUS_SET);
  ASSERT_EQ(status.size(), 1u);
  // Only the unit-count control's time-out changes.
  EXPECT_EQ(status[0].cntlUnitStats.mode, 1u);
  EXPECT_FLOAT_EQ(status[0].cntlUnitStats.timeOutMinutes, 2.5f);
  EXPECT_FLOAT_EQ(status[0].cntlUnitStats.elapsedMinutes, 0.5f);
  EXPECT_EQ(status[0].cntlNumUnits.mode, 1u);
  EXPECT_FLOAT_EQ(status[0].cntlNumUnits.timeOutMinutes, 7.5f);
  EXPECT_FLOAT_EQ(status[0].cntlNumUnits.elapsedMinutes, 1.0f);
  const auto artifact = Requests<qzPKT_SS_ARTIF_REJECT>(sent, qzTYPE_SS_ARTIF_REJECT_SET);
  ASSERT_EQ(artifact.size(), 1u);
  EXPECT_EQ(artifact[0].maxSimulChans, 6u);
  EXPECT_EQ(artifact[0].refractoryCount, 30u);

  EXPECT_EQ(std::string(dialog.m_strNbrGroups), "8");
  EXPECT_EQ(std::string(dialog.m_strOutlierRemoval), "2.5");
  // Instance 0 keeps them in the section itself, as terminated texts.
  const auto tree = platform::RegistryTree::CurrentUser();
  const char key[] = "Software\\Veltrane\\GlobalSettings\\SpikeSorting";
  for (auto [name, value] : {std::pair{"NbrGroups", "8"}, {"MergeCentroids", "1.0"}, {"MinGroupSize", "20"},
                             {"OutlierRemoval", "2.5"}}) {
    const auto stored = tree.Query(key, name);
    ASSERT_TRUE(stored) << name;
    EXPECT_EQ(stored->type, uint32_t(platform::kRegSz));
    // The stored size includes the terminating zero, so the expected text gets one too. Building
    // the string from data and size keeps that zero in the comparison.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stored->data.data()), stored->data.size()),
              std::string(value) + '\0');
  }
}

TEST_F(SpikeSortingTest, TheKMeansTextsOfInstanceTwoGoWhereItsMainProgramReadsThem) {
  CDlgSpikeSorting dialog(nullptr);
  ASSERT_TRUE(dialog.Create());
  // The dialog was created under instance 0. The instance number in force when Apply is pressed
  // decides where the texts are stored.
  Optiform::Initialize(2);
  TypeInto(dialog, D::kNbrGroupsId, "6");
  TypeInto(dialog, D::kMinGroupSizeId, "11");
  ClickItem(dialog, D::kApplyId);
  // Put back so that the number does not carry over into later tests.
  Optiform::Initialize(0);
  // Read through the profile class as well as the raw registry path, so writer and reader are
  // shown to agree on the place.
  const COvoProfile mainProgram("Nexora", 2);
  CString value;
  EXPECT_EQ(std::string(mainProgram.GetGlobalProfileString(value, "SpikeSorting", "NbrGroups", "-")), "6");
  EXPECT_EQ(std::string(mainProgram.GetGlobalProfileString(value, "SpikeSorting", "MinGroupSize", "-")), "11");
  EXPECT_TRUE(platform::RegistryTree::CurrentUser().QueryString(
      "Software\\Veltrane\\GlobalSettings\\SpikeSorting\\Instance2", "NbrGroups"));
  // Instance 0's values are not touched.
  const COvoProfile first("Nexora", 0);
  // The default "-" comes back, which means that instance 0 has no such value.
  EXPECT_EQ(std::string(first.GetGlobalProfileString(value, "SpikeSorting", "NbrGroups", "-")), "-");
}

TEST_F(SpikeSortingTest, ARefusedPercentageKeepsTheDialogOpenButAHiddenOneGoesBackAsItCame) {
  MessageBoxRecorder boxes;
  CDlgSpikeSorting dialog(nullptr);
  ASSERT_TRUE(dialog.Create());
  TypeInto(dialog, D::kValleyId, "5");
  ClickItem(dialog, IDOK);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Please enter a number between 10 and 100.");
  EXPECT_TRUE(dialog.IsListening());
  // The check comes before the sending: a refused value holds back the other settings too.
  EXPECT_TRUE(TakeSent().empty());

  // Under another method the percentages are out of sight and out of the check.
  PickComboRow(dialog.GetDlgItem(D::kMethodId), 0);
  ClickItem(dialog, D::kApplyId);
  // Still one box, the one from the refused OK.
  EXPECT_EQ(boxes.boxes.size(), 1u);
  const auto statistics = Requests<qzPKT_SS_STATISTICS>(TakeSent(), qzTYPE_SS_STATISTICS_SET);
  ASSERT_EQ(statistics.size(), 1u);
  // Row 0 of the combo is stored as code 5.
  EXPECT_EQ(statistics[0].autoalg, 5u);
  // The refused 5 is still in the hidden field and goes out as 5 / 100 = 0.05, although it is
  // below the limit of 10.
  EXPECT_FLOAT_EQ(statistics[0].clusterHistValleyPercentage, 0.05f);
}

TEST_F(SpikeSortingTest, AStatisticsReportOverwritesTheSorterValuesButNotTheFreezeTime) {
  CDlgSpikeSorting dialog(nullptr);
  ASSERT_TRUE(dialog.Create());
  TypeInto(dialog, D::kUpdateRateId, "999");
  TypeInto(dialog, D::kFreezeTimeId, "9");
  // Starts from the stored values, so the report differs only in the three fields set below.
  qzPKT_SS_STATISTICS report = cfg->statistics;
  report.header.chid = qzCHID_CONFIG;
  report.header.type = qzTYPE_SS_STATISTICS_REPORT;
  report.header.dlen = (sizeof report - qzPKT_HEADER_SIZE) / 4;
  report.updateSpikes = 450;
  report.autoalg = 1;  // not listed: the first entry is chosen
  report.waveBasisSize = 1500;
  // A packet is a vector of 32-bit words, so the byte size is divided by four.
  Packet packet(sizeof report / 4);
  std::memcpy(packet.data(), &report, sizeof report);
  Send(packet);
  // The report arrives asynchronously; the update rate changing from the typed 999 to 450 shows
  // that it has been handled.
  ASSERT_TRUE(TickUntil([&] { return ItemText(dialog, D::kUpdateRateId) == "450"; }));
  EXPECT_EQ(ItemText(dialog, D::kWaveBasisSizeId), "1500");
  // The freeze time belongs to the status record, so a statistics report leaves the typed 9 alone.
  EXPECT_EQ(ItemText(dialog, D::kFreezeTimeId), "9");
  EXPECT_EQ(static_cast<CComboBox*>(dialog.GetDlgItem(D::kMethodId))->GetCurSel(), 0);
  // The controls follow the newly chosen first entry, not just the combo box.
  EXPECT_TRUE(Visible(dialog, D::kWaveBasisSizeId));
  EXPECT_FALSE(Visible(dialog, D::kValleyId));
}

TEST_F(SpikeSortingTest, TheRestartButtonIsDisabledWhileTheUnitCountIsFrozen) {
  // Mode 2 with 1 of 5 minutes elapsed counts as frozen.
  cfg->status.cntlNumUnits = {2, 5.0f, 1.0f};
  CDlgSpikeSorting dialog(nullptr);
  ASSERT_TRUE(dialog.Create());
  CWnd* button = dialog.GetDlgItem(D::kRestartId);
  ASSERT_TRUE(PumpUntil([&] { return !button->IsWindowEnabled(); }));
  // Now 6 minutes exceed the time-out of 5: the freeze has run out although the mode is still 2.
  cfg->status.cntlNumUnits.elapsedMinutes = 6.0f;
  ASSERT_TRUE(PumpUntil([&] { return button->IsWindowEnabled() != FALSE; }));
  cfg->status.cntlNumUnits = {1, 5.0f, 1.0f};
  // Disabled by hand, so the button can be enabled again only if the dialog keeps checking the
  // state. In mode 1 the elapsed time of 1 minute does not matter.
  button->EnableWindow(FALSE);
  ASSERT_TRUE(PumpUntil([&] { return button->IsWindowEnabled() != FALSE; }));
}

TEST_F(SpikeSortingTest, RestartWhileRecordingStopsTheRecordingWithoutItsNameThenRestarts) {
  Record(qzFILECFG_RECORDING);
  qzSetFieldText(cfg->fileinfo.filename, "kept-name");
  // The recorder gives these answers in turn: Cancel to the first box, OK to the second.
  MessageBoxRecorder boxes({IDCANCEL, IDOK});
  CDlgSpikeSorting dialog(nullptr);
  ASSERT_TRUE(dialog.Create());
  // Clears whatever was sent so far, so that the next call returns the packets of the restart
  // alone.
  TakeSent();

  Restart(dialog);  // answered Cancel
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, "Restart Spike Sorting");
  EXPECT_EQ(boxes.boxes[0].text,
            "The system is currently recording.\nSelect 'Ok' to stop recording and Restart Spike Sorting.\n"
            "Select 'Cancel' to abort Restarting Spike Sorting.");
  // The low four bits of a message box type hold its set of buttons; icon and other flags lie
  // above them.
  EXPECT_EQ(boxes.boxes[0].type & 0xF, UINT(MB_OKCANCEL));
  // Cancel gives up the restart but not the settings, which are sent all the same.
  EXPECT_EQ(Types(TakeSent()), (std::vector<uint16_t>{qzTYPE_SS_STATISTICS_SET, qzTYPE_SS_STATUS_SET,
                                                      qzTYPE_SS_ARTIF_REJECT_SET}));

  Restart(dialog);  // answered OK
  auto sent = TakeSent();
  // The request to stop comes after the settings, and no reset goes with it yet.
  ASSERT_EQ(Types(sent), (std::vector<uint16_t>{qzTYPE_SS_STATISTICS_SET, qzTYPE_SS_STATUS_SET,
                                                qzTYPE_SS_ARTIF_REJECT_SET, qzTYPE_FILECFG_SET}));
  // The short form: it stops the recorder, and carries no empty name or comment.
  const Packet& stop = sent.back();
  EXPECT_EQ(instlib::testing::Header(stop)->chid, qzCHID_CONFIG);
  EXPECT_EQ(instlib::testing::Header(stop)->dlen, qzFILECFG_SHORT_DLEN);
  ASSERT_EQ(stop.size(), 8u);
  EXPECT_EQ(stop[4], 0u);  // options
  EXPECT_EQ(stop[6], 0u);  // recording flag
  // Long enough for about four ticks of the 50 ms wait, so a restart that did not check the
  // recording would show up here.
  QTest::qWait(200);
  EXPECT_TRUE(TakeSent().empty());  // no restart while the recording goes on

  Record(qzFILECFG_STOPPED);
  // TakeSent clears what it returns, so the packets are kept in a variable for the checks after
  // the wait.
  ASSERT_TRUE(PumpUntil([&] {
    sent = TakeSent();
    return !sent.empty();
  }));
  EXPECT_EQ(Types(sent), std::vector<uint16_t>{qzTYPE_SS_RESET_SET});
  // The reset is a bare header with no words after it.
  EXPECT_EQ(instlib::testing::Header(sent[0])->dlen, 0);
}

TEST_F(SpikeSortingTest, RestartGivesUpWhenTheRecordingNeverStops) {
  Record(qzFILECFG_RECORDING);
  MessageBoxRecorder boxes({IDOK});
  CDlgSpikeSorting dialog(nullptr);
  ASSERT_TRUE(dialog.Create());
  Restart(dialog);
  TakeSent();
  // Ten seconds of the wait's 50 ms ticks, sent at once.
  for (int tick = 0; tick < 200; ++tick) dialog.SendMessage(WM_TIMER, D::kStopWaitTimer, 0);
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[1].text, "The recording did not stop, so Spike Sorting was not restarted.");
  // A stop that comes after the wait was given up must not set off the restart.
  Record(qzFILECFG_STOPPED);
  QTest::qWait(200);
  EXPECT_TRUE(TakeSent().empty());
}

TEST_F(SpikeSortingTest, RestartWithoutRecordingAndPcaRebuildForEachRunningInstrument) {
  CDlgSpikeSorting dialog(nullptr);
  ASSERT_TRUE(dialog.Create());
  TakeSent();
  Restart(dialog);  // the histogram method
  auto sent = TakeSent();
  // Needed before back(), which is undefined on an empty vector.
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(Types(sent).back(), qzTYPE_SS_RESET_SET);

  // This call counts instruments from 1, while the packet header counts from 0: instrument 3
  // appears below as 2.
  instance->SetInstrumentState(3, qzINSTRUMENT_RUNNING);
  PickComboRow(dialog.GetDlgItem(D::kMethodId), 0);  // Manual PCA
  Restart(dialog);
  sent = TakeSent();
  std::vector<uint8_t> rebuilt;
  for (const Packet& packet : sent)
    if (instlib::testing::Header(packet)->type == qzTYPE_SS_RECALC_SET) {
      rebuilt.push_back(instlib::testing::Header(packet)->instrument);
      EXPECT_EQ(packet[4], 0u);  // every channel
    }
  // One rebuild for each running instrument. Instrument 2 is left out, so the list has a gap.
  EXPECT_EQ(rebuilt, (std::vector<uint8_t>{0, 2}));

  // DBSCAN restarts nothing.
  PickComboRow(dialog.GetDlgItem(D::kMethodId), 2);
  Restart(dialog);
  // The settings may still be sent, so only the two restarting requests are ruled out.
  for (uint16_t type : Types(TakeSent())) EXPECT_TRUE(type != qzTYPE_SS_RECALC_SET && type != qzTYPE_SS_RESET_SET);
}

}  // namespace
}  // namespace optiform_test
