// The analog input dialog: what several channels share and where they differ, the
// requests of Apply and OK byte for byte, validation, and reports during editing.

#include "Optiform/CDlgAnalogInManual.h"
#include "Optiform/CDlgFilter.h"
#include "Optiform/tests/AnalogInWorld.h"
#include "instlib/qzChannels.h"
#include "instlib/qzXmtRing.h"
#include "platform/kernel/Atomics.h"
#include "platform/ui/testing/UiTest.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

namespace optiform_test {
namespace {

using M = CDlgAnalogInManual;
using Kinds = std::vector<std::pair<uint16_t, uint32_t>>;

// Drives the analog input dialog through simulated operator input and checks what the controls
// show and which requests end up in the queue. A test edits the channel records first, creates the
// dialog for one or more channels, types, picks or clicks by control id, and then takes the queue
// with Requests. The dialog reads its first contents from the records at Create; a later change to
// a record reaches it through a report. Rejection requests appear only where a test passes true.
class AnalogInManualTest : public AnalogInWorld {};

// Two different modes that are both on still count as checked, and only the method is left without
// a selection (-1). One channel on and one off makes the box indeterminate and disables both
// lists. Rates between listed times fall on the lower one: 45000 selects 30 in row 3, 12000
// selects 10 in row 2, while 500000 selects inst and 1000000 hold.
TEST_F(AnalogInManualTest, LineNoiseAgreementAcrossChannels) {
  struct Row {
    uint32_t mode1, mode2;
    uint32_t rate;
    int check;
    bool controls;
    int methodRow;
    int rateRow;
  };
  // rows of the time constant: inst, 1, 10, 30, 60, hold
  for (const Row& row : {Row{1, 2, 45000, BST_CHECKED, true, -1, 3}, Row{0, 2, 500000, BST_INDETERMINATE, false, 0, 0},
                         Row{1, 1, 1000000, BST_CHECKED, true, 1, 5}, Row{0, 0, 12000, BST_UNCHECKED, false, 0, 2}}) {
    SCOPED_TRACE(testing::Message() << row.mode1 << " " << row.mode2 << " " << row.rate);
    Chan(1).ainpopts = row.mode1;
    Chan(2).ainpopts = row.mode2;
    Chan(1).lncrate = Chan(2).lncrate = row.rate;
    M dialog(nullptr, 0, {1, 2});
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(Check(dialog, D::kLncCheckId), row.check);
    EXPECT_EQ(Enabled(dialog, D::kLncMethodId), row.controls);
    EXPECT_EQ(Enabled(dialog, D::kLncRateId), row.controls);
    EXPECT_EQ(SelectedRow(dialog, D::kLncMethodId), row.methodRow);
    EXPECT_EQ(SelectedRow(dialog, D::kLncRateId), row.rateRow);
    EXPECT_EQ(Rows(dialog, D::kLncMethodId), (std::vector<std::string>{"Soft  Synch", "NSPIF Synch"}));
  }
}

// With a gain of 2 the dialog shows 8191 / 2, cut to 4095, and multiplies a typed limit by 2
// again. The digital limits do not depend on the gain.
TEST_F(AnalogInManualTest, RangesAreShownAndWrittenInTheUnitOfTheGain) {
  Chan(1).scalin.anagain = Chan(2).scalin.anagain = 2;
  M dialog(nullptr, 0, {1, 2});
  ASSERT_TRUE(dialog.Create());
  EXPECT_EQ(Text(dialog, D::kAnaMaxId), "4095");
  EXPECT_EQ(Text(dialog, D::kAnaMinId), "-4095");
  EXPECT_EQ(Text(dialog, D::kDigMaxId), "32764");
  EXPECT_EQ(Text(dialog, D::kUnitId), "uV");
  Type(dialog, D::kAnaMaxId, "4000");
  Type(dialog, D::kUnitId, "microvolt");
  Click(dialog, IDOK);
  const auto requests = Requests();
  ASSERT_EQ(KindsOf(requests), (Kinds{{qzTYPE_CHANINFO_SCALING_SET, 1}, {qzTYPE_CHANINFO_SCALING_SET, 2}}));
  for (const auto& r : requests) {
    EXPECT_EQ(r.record.scalin.anamax, 8000);  // what was shown, times the gain
    // The minimum was not typed, so the stored -8191 goes out; recomputing it from the shown -4095
    // would give -8190.
    EXPECT_EQ(r.record.scalin.anamin, -8191);
    EXPECT_EQ(r.record.scalin.anagain, 2);
    EXPECT_STREQ(r.record.scalin.anaunit, "microvo");  // seven characters and the end
  }
}

// Changes the instrument's request queue has no room for are told, once for everything
// the command sent, and the dialog stays usable: with room again they go out.
TEST_F(AnalogInManualTest, ChangesTheRequestQueueCannotTakeAreTold) {
  platform::ui::testing::MessageBoxRecorder boxes;
  M dialog(nullptr, 0, {1, 2});
  ASSERT_TRUE(dialog.Create());
  Type(dialog, D::kGainId, "2");
  EXPECT_TRUE(Requests(true).empty());
  // The consumer one word ahead of the writers: the queue is full (until its next take).
  uint32_t* tail = platform::WordAt(instance->views().xmtGlobal, qzXMT_TAIL);
  const uint32_t head = platform::LoadAcquire(platform::WordAt(instance->views().xmtGlobal, qzXMT_HEAD));
  platform::StoreRelease(tail, head + 1);
  Click(dialog, D::kApplyId);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text,
            "1 change could not be sent to the instrument: Nexora's queue of requests stayed full.\n\nIt has not "
            "taken effect. Please try again.");  // one gain typed: the scaling and the rejection of both channels
  // Nothing was queued in part either. This call also takes from the queue, which ends the full
  // state, so the OK below finds room.
  EXPECT_TRUE(Requests(true).empty());

  Type(dialog, D::kGainId, "2");
  Click(dialog, IDOK);
  EXPECT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(KindsOf(Requests()), (Kinds{{qzTYPE_CHANINFO_SCALING_SET, 1}, {qzTYPE_CHANINFO_SCALING_SET, 2}}));
}

// A typed gain is held to 1 through 8191. A record can still hold 0, and then the analog range
// stays empty, because there is no quotient to show.
TEST_F(AnalogInManualTest, TheGainIsHeldToItsRangeAndAZeroGainNeverDivides) {
  struct Row {
    const char* typed;
    int32_t written;
  };
  for (const Row& row : {Row{"0", 1}, Row{"9000", 8191}, Row{"4", 4}}) {
    SCOPED_TRACE(row.typed);
    M dialog(nullptr, 0, 1);
    ASSERT_TRUE(dialog.Create());
    Type(dialog, D::kGainId, row.typed);
    Click(dialog, D::kApplyId);
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].record.scalin.anagain, row.written);
    EXPECT_EQ(Text(dialog, D::kGainId), std::to_string(row.written));
  }
  Chan(3).scalin.anagain = 0;
  M dialog(nullptr, 0, 3);
  ASSERT_TRUE(dialog.Create());
  EXPECT_EQ(Text(dialog, D::kAnaMaxId), "");
  EXPECT_EQ(Text(dialog, D::kGainId), "0");
}

// Validate returns the id of the control at fault, or 0 when there is none, and puts the reason in
// the status text. OK must not close the dialog while there is a fault. Equal limits already fail,
// but only with the box checked: the indeterminate case at the end accepts them.
TEST_F(AnalogInManualTest, LimitsAreValidatedOnlyWhileRejectionIsChecked) {
  Chan(1).spkopts |= qzSPKOPT_AMPLREJ;
  Chan(1).amplrejpos = 500;
  Chan(1).amplrejneg = -500;
  {
    M dialog(nullptr, 0, 1);
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(Check(dialog, D::kAmplRejCheckId), BST_CHECKED);
    EXPECT_EQ(Text(dialog, D::kUpperLimitId), "500");
    Type(dialog, D::kUpperLimitId, "50");
    Type(dialog, D::kLowerLimitId, "50");
    Click(dialog, IDOK);
    EXPECT_TRUE(dialog.IsWindowVisible());
    EXPECT_EQ(Text(dialog, D::kStatusId), "Invalid upper/lower limit");
    EXPECT_EQ(dialog.Validate(), D::kUpperLimitId);
    EXPECT_TRUE(Requests().empty());
    // 9000 is above the lower limit of 50 but beyond the analog maximum of 8191, so it fails by
    // itself.
    Type(dialog, D::kUpperLimitId, "9000");
    EXPECT_EQ(dialog.Validate(), D::kUpperLimitId);
    EXPECT_EQ(Text(dialog, D::kStatusId), "Invalid upper limit for this gain");
    Type(dialog, D::kUpperLimitId, "100");
    Type(dialog, D::kLowerLimitId, "-9000");
    EXPECT_EQ(dialog.Validate(), D::kLowerLimitId);
    Type(dialog, D::kLowerLimitId, "-100");
    Click(dialog, IDOK);
    EXPECT_FALSE(dialog.IsWindowVisible());
    const auto requests = Requests(true);
    ASSERT_EQ(KindsOf(requests), (Kinds{{qzTYPE_CHANINFO_AMPLREJ_SET, 1}}));
    EXPECT_EQ(requests[0].record.amplrejpos, 100);
    EXPECT_EQ(requests[0].record.amplrejneg, -100);
    EXPECT_TRUE(requests[0].record.spkopts & qzSPKOPT_AMPLREJ);
  }
  // Channels that differ: indeterminate, no validation, and each keeps its own state.
  M dialog(nullptr, 0, {1, 2});
  ASSERT_TRUE(dialog.Create());
  // Channel 1 still has the rejection bit from the top of the test and channel 2 does not, so the
  // box has no common state.
  EXPECT_EQ(Check(dialog, D::kAmplRejCheckId), BST_INDETERMINATE);
  Type(dialog, D::kUpperLimitId, "50");
  Type(dialog, D::kLowerLimitId, "50");
  EXPECT_EQ(dialog.Validate(), 0);
  Type(dialog, D::kUpperLimitId, "300");
  Type(dialog, D::kLowerLimitId, "-300");
  Click(dialog, D::kApplyId);
  const auto requests = Requests(true);
  ASSERT_EQ(KindsOf(requests), (Kinds{{qzTYPE_CHANINFO_AMPLREJ_SET, 1}, {qzTYPE_CHANINFO_AMPLREJ_SET, 2}}));
  EXPECT_TRUE(requests[0].record.spkopts & qzSPKOPT_AMPLREJ);
  EXPECT_FALSE(requests[1].record.spkopts & qzSPKOPT_AMPLREJ);
}

// What counts is the method selected at Apply compared with the channel's own, not how often the
// list was touched. Going from Hoops to Manual PCA and back sends only the spike options. Ending
// on another method sends a unit mapping ahead of the spike options, channel by channel.
TEST_F(AnalogInManualTest, ANewSortingMethodClearsTheUnitsFirst) {
  Chan(1).spkopts |= qzSPKOPT_SORT_HOOPS;
  Chan(2).spkopts |= qzSPKOPT_SORT_HOOPS;
  M dialog(nullptr, 0, {1, 2});
  ASSERT_TRUE(dialog.Create());
  EXPECT_EQ(Rows(dialog, D::kSortingId), (std::vector<std::string>{"None", "Hoops", "Manual PCA", "k-means PCA",
                                                                    "DBSCAN PCA", "Histogram Peak Count"}));
  EXPECT_EQ(SelectedRow(dialog, D::kSortingId), 1);
  Pick(dialog, D::kSortingId, 2);
  Pick(dialog, D::kSortingId, 1);  // the same method again
  Click(dialog, D::kApplyId);
  EXPECT_EQ(KindsOf(Requests()), (Kinds{{qzTYPE_CHANINFO_SPIKE_SET, 1}, {qzTYPE_CHANINFO_SPIKE_SET, 2}}));

  Pick(dialog, D::kSortingId, 3);  // k-means
  Click(dialog, D::kApplyId);
  const auto requests = Requests();
  ASSERT_EQ(KindsOf(requests), (Kinds{{qzTYPE_CHANINFO_UNITMAPPING_SET, 1}, {qzTYPE_CHANINFO_SPIKE_SET, 1},
                                    {qzTYPE_CHANINFO_UNITMAPPING_SET, 2}, {qzTYPE_CHANINFO_SPIKE_SET, 2}}));
  // A cleared mapping gives each unit its own number as override and marks it not valid.
  for (int unit = 0; unit < 5; ++unit) {
    EXPECT_EQ(requests[0].record.unitmapping[unit].nOverride, unit);
    EXPECT_EQ(requests[0].record.unitmapping[unit].valid, 0u);
  }
  EXPECT_EQ(requests[1].record.spkopts & qzSPKOPT_SORT_MASK, qzSPKOPT_SORT_KMEANS);
  EXPECT_TRUE(requests[1].record.spkopts & qzSPKOPT_EXTRACT);
}

// With an analog maximum of 8191 and a digital one of 32764 the factor is exactly 4: level -400
// shows as -100, a typed -65 is written as -260, and the reported -800 shows as -200.
TEST_F(AnalogInManualTest, ATypedThresholdIsConvertedToTheDigitalLevel) {
  Chan(1).spkthrlevel = -400;
  Chan(1).scalin.anamax = 8191;
  M dialog(nullptr, 0, 1);
  ASSERT_TRUE(dialog.Create());
  EXPECT_EQ(Text(dialog, M::kThresholdId), "-100");  // 8191 x -400 / 32764
  EXPECT_EQ(Check(dialog, M::kAutoThresholdId), BST_UNCHECKED);
  Type(dialog, M::kThresholdId, "-65");
  Click(dialog, D::kApplyId);
  const auto requests = Requests();
  ASSERT_EQ(KindsOf(requests), (Kinds{{qzTYPE_CHANINFO_THRESHOLD_SET, 1}}));
  EXPECT_EQ(requests[0].record.spkthrlevel, -260);

  // While "Auto" is off a threshold report leaves the edit alone; with it on the edit follows.
  Chan(1).spkthrlevel = -800;
  Type(dialog, M::kThresholdId, "-70");
  // The edit is expected not to change, so the dialog offers nothing to wait for. The probe counts
  // the reports instead; at 2 both have arrived.
  ReportProbe probe;
  ASSERT_TRUE(probe.Create());
  Send(ChanReport(1, qzTYPE_CHANINFO_THRESHOLD_REPORT));
  Report(1, qzTYPE_CHANINFO_LABEL_REPORT, [&] { return probe.reports == 2; });
  EXPECT_EQ(Text(dialog, M::kThresholdId), "-70");
  Click(dialog, M::kAutoThresholdId);
  Click(dialog, D::kApplyId);
  EXPECT_EQ(KindsOf(Requests()), (Kinds{{qzTYPE_CHANINFO_AUTOTHRESHOLD_SET, 1}}));
  Report(1, qzTYPE_CHANINFO_THRESHOLD_REPORT, [&] { return Text(dialog, M::kThresholdId) == "-200"; });
}

// Group 3 has no label and group 4, "raw", is not offered either, so group 5 sits in row 3. Rows
// and stored numbers must not be mixed up.
TEST_F(AnalogInManualTest, TheRawStreamHidesTheFullRateGroupAndRemovesIt) {
  Chan(1).smpgroup = 5;
  Chan(1).smpfilter = 2;
  M dialog(nullptr, 0, 1);
  ASSERT_TRUE(dialog.Create());
  EXPECT_EQ(Rows(dialog, M::kSampleGroupId), (std::vector<std::string>{"<none>", "500 S/s", "1 kS/s", "30 kS/s"}));
  EXPECT_EQ(Rows(dialog, D::kContFilterId), (std::vector<std::string>{"<none>", "LFP Wide", "Spike Medium",
                                                                       "Spike Narrow"}));
  EXPECT_EQ(SelectedRow(dialog, D::kContFilterId), 2);
  EXPECT_EQ(SelectedRow(dialog, M::kSampleGroupId), 3);
  EXPECT_FALSE(Enabled(dialog, D::kRawDataId));  // a full-rate group is selected
  Pick(dialog, M::kSampleGroupId, 2);
  EXPECT_TRUE(Enabled(dialog, D::kRawDataId));
  Pick(dialog, M::kSampleGroupId, 3);
  ClickTo(dialog, D::kRawDataId, BST_CHECKED);
  // Checking the raw stream removes the 30 kS/s row. It was the selected one, and the selection
  // becomes empty instead of moving to a neighbour.
  EXPECT_EQ(Rows(dialog, M::kSampleGroupId), (std::vector<std::string>{"<none>", "500 S/s", "1 kS/s"}));
  EXPECT_EQ(SelectedRow(dialog, M::kSampleGroupId), -1);
  Click(dialog, D::kApplyId);
  const auto requests = Requests();
  ASSERT_EQ(KindsOf(requests), (Kinds{{qzTYPE_CHANINFO_AINP_SET, 1}, {qzTYPE_CHANINFO_SAMPLING_SET, 1}}));
  EXPECT_TRUE(requests[0].record.ainpopts & qzAINPOPT_RAWSTREAM);
  // The lost selection is written as group 0, while the filter in the same request keeps its
  // stored number 2.
  EXPECT_EQ(requests[1].record.smpgroup, 0u);
  EXPECT_EQ(requests[1].record.smpfilter, 2u);
}

// Only channel 2 has a group, but one such channel is enough to lock sorting and rejection for the
// whole dialog.
TEST_F(AnalogInManualTest, AChannelInAnNTrodeGetsNeitherSortingNorRejection) {
  Chan(2).spkgroup = 3;
  M dialog(nullptr, 0, {1, 2});
  ASSERT_TRUE(dialog.Create());
  EXPECT_EQ(Rows(dialog, D::kSortingId), std::vector<std::string>{"contains N-Trodes"});
  EXPECT_FALSE(Enabled(dialog, D::kSortingId));
  EXPECT_FALSE(Enabled(dialog, D::kAmplRejCheckId));
  EXPECT_FALSE(Enabled(dialog, D::kUpperLimitId));
  EXPECT_EQ(Text(dialog, D::kStatusId), "Amplitude reject not allowed for N-Trode");
}

// The channels agree on the reference type but differ in reference channel and AC coupling.
// Changing only the type must replace the type bit in both and leave each its own reference and
// coupling.
TEST_F(AnalogInManualTest, ReferencingKeepsWhatTheOperatorLeftUndecided) {
  AddChannel(6, 1, 6, 1, 7, "ref6", qzCHAN_EXISTS | qzCHAN_CONNECTED | qzCHAN_AINP | qzCHAN_FRONTEND);
  AddChannel(7, 1, 7, 1, 8, "ref7", qzCHAN_EXISTS | qzCHAN_CONNECTED | qzCHAN_AINP | qzCHAN_FRONTEND);
  Chan(6).ainpcaps = Chan(7).ainpcaps = qzAINP_OPTIONS;
  Chan(1).ainpopts = qzAINPOPT_REFELEC_CONT | qzAINPOPT_AC_COUPLING;
  Chan(1).refelecchan = 6;
  Chan(2).ainpopts = qzAINPOPT_REFELEC_CONT;
  Chan(2).refelecchan = 7;
  Chan(1).ainpcaps |= qzAINP_COUPLING;
  Chan(2).ainpcaps |= qzAINP_COUPLING;
  M dialog(nullptr, 0, {1, 2});
  ASSERT_TRUE(dialog.Create());
  EXPECT_EQ(Check(dialog, D::kRefElecCheckId), BST_CHECKED);
  EXPECT_EQ(SelectedRow(dialog, D::kRefElecTypeId), 0);
  EXPECT_EQ(SelectedRow(dialog, D::kRefElecChanId), -1);  // they differ
  EXPECT_EQ(Rows(dialog, D::kRefElecChanId), (std::vector<std::string>{"elec3", "ainp1", "ref6", "ref7"}));
  EXPECT_EQ(Check(dialog, D::kAcCouplingId), BST_INDETERMINATE);

  Pick(dialog, D::kRefElecTypeId, 1);  // only the type changes
  Click(dialog, D::kAcCouplingId);     // indeterminate to ... and back
  ClickTo(dialog, D::kAcCouplingId, BST_INDETERMINATE);
  Click(dialog, D::kApplyId);
  const auto requests = Requests();
  ASSERT_EQ(KindsOf(requests), (Kinds{{qzTYPE_CHANINFO_AINP_SET, 1}, {qzTYPE_CHANINFO_AINP_SET, 2}}));
  EXPECT_EQ(requests[0].record.ainpopts, qzAINPOPT_REFELEC_SPIKE | qzAINPOPT_AC_COUPLING);
  EXPECT_EQ(requests[0].record.refelecchan, 6u);
  EXPECT_EQ(requests[1].record.ainpopts, qzAINPOPT_REFELEC_SPIKE);
  EXPECT_EQ(requests[1].record.refelecchan, 7u);
}

// A report refreshes the fields the operator has not touched and skips the edited ones. A write
// ends that protection, so the next report shows the record everywhere.
TEST_F(AnalogInManualTest, ReportsDuringEditingKeepTheOperatorsFields) {
  M dialog(nullptr, 0, 1);
  ASSERT_TRUE(dialog.Create());
  Type(dialog, D::kDigMaxId, "1000");
  Chan(1).scalin.digmax = 20000;
  Chan(1).scalin.digmin = -20000;
  // The untouched minimum signals that the report was handled; only then does the unchanged
  // maximum below prove anything.
  Report(1, qzTYPE_CHANINFO_SCALING_REPORT, [&] { return Text(dialog, D::kDigMinId) == "-20000"; });
  EXPECT_EQ(Text(dialog, D::kDigMaxId), "1000");

  Pick(dialog, D::kContFilterId, 1);
  Chan(1).smpfilter = 4;
  Chan(1).smpgroup = 2;
  Report(1, qzTYPE_CHANINFO_SAMPLING_REPORT, [&] { return SelectedRow(dialog, M::kSampleGroupId) == 2; });
  EXPECT_EQ(SelectedRow(dialog, D::kContFilterId), 1);

  // After a write the instrument's answer shows everywhere again.
  Click(dialog, D::kApplyId);
  // Empties the queue. The record still holds 20000 and not the written 1000, which makes the next
  // report's effect visible.
  Requests();
  Report(1, qzTYPE_CHANINFO_REPORT, [&] { return Text(dialog, D::kDigMaxId) == "20000"; });
  // Filter 4 sits in row 3, since there is no filter 3.
  EXPECT_EQ(SelectedRow(dialog, D::kContFilterId), 3);
}

TEST_F(AnalogInManualTest, TheGraphicalChooserPicksTheContinuousFilter) {
  M dialog(nullptr, 0, 1);
  ASSERT_TRUE(dialog.Create());
  EXPECT_EQ(SelectedRow(dialog, D::kContFilterId), 0);
  // Queued before the click, because the chooser is modal and the click below returns only once it
  // is closed. The lambda runs while the chooser waits for input and closes it with Return.
  QTimer::singleShot(0, [&] {
    ASSERT_TRUE(PumpUntil([] { return dynamic_cast<QDialog*>(QApplication::activeModalWidget()) != nullptr; }));
    QWidget* chooser = QApplication::activeModalWidget();
    auto* list = chooser->findChild<QComboBox*>();
    ASSERT_NE(list, nullptr);
    list->setFocus();
    while (list->currentIndex() < 3) QTest::keyClick(list, Qt::Key_Down);  // "Spike Narrow"
    QTest::keyClick(chooser, Qt::Key_Return);
  });
  Click(dialog, D::kContChooserId);
  EXPECT_EQ(SelectedRow(dialog, D::kContFilterId), 3);
  Click(dialog, D::kApplyId);
  const auto requests = Requests();
  ASSERT_EQ(KindsOf(requests), (Kinds{{qzTYPE_CHANINFO_SAMPLING_SET, 1}}));
  EXPECT_EQ(requests[0].record.smpfilter, 4u);  // the filter's number, not its row
}

}  // namespace
}  // namespace optiform_test
