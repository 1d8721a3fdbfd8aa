// The processor-wide filter dialogs: adaptive filtering (mode rows both ways, learning
// rate, references, the advanced button's growth), line-noise cancellation (nearest
// frequency, range checks) and the reference-electrode filter, read back from the
// requests they queue.

#include "Optiform/CDlgAdaptFilter.h"
#include "Optiform/CDlgLncSettings.h"
#include "Optiform/CDlgRefElecFilter.h"
#include "Optiform/tests/OptiformWorld.h"
#include "instlib/qzSystemRecords.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <cstring>

namespace optiform_test {
namespace {

using platform::ui::testing::MessageBoxRecorder;

// Fills in the header that makes a stored record count as present. The instrument is counted from
// 0, one less than the processor number.
template <typename Record>
void Present(Record& record, uint16_t type, uint8_t instrument = 0) {
  record.header.chid = qzCHID_CONFIG;
  record.header.type = type;
  record.header.instrument = instrument;
}

// The Store helpers write the records a dialog reads when it is created, and Sent collects what it
// queues in return. Store first, then create.
class ProcessorFiltersTest : public OptiformWorld {
 protected:
  // proc counts from 1 and selects both the array entry and the instrument in the header, so the
  // two always agree.
  void StoreAdapt(uint32_t mode, float rate, uint32_t ref1, uint32_t ref2, uint32_t proc = 1) {
    qzPKT_ADAPTFILTINFO& a = cfg->adaptinfo[proc - 1];
    Present(a, 0x25, uint8_t(proc - 1));
    a.mode = mode;
    a.learningRate = rate;
    a.refchan[0] = ref1;
    a.refchan[1] = ref2;
  }
  void StoreLnc(uint32_t frequency, uint32_t reference) {
    Present(cfg->lnc[0], 0x28);
    cfg->lnc[0].frequency = frequency;
    cfg->lnc[0].refchan = reference;
  }
  void StoreRefElec(uint32_t mode, uint32_t reference) {
    Present(cfg->refelecinfo[0], 0x26);
    cfg->refelecinfo[0].mode = mode;
    cfg->refelecinfo[0].refchan = reference;
  }
  // Drains the queue like the base class's Requests, but does not pass over other types: a packet
  // of an unexpected type fails the test. The check is an EXPECT because GoogleTest's ASSERT
  // macros cannot be used in a function that returns a value.
  template <typename Record>
  std::vector<Record> Sent(uint16_t type) {
    std::vector<Record> records;
    for (const Packet& packet : TakeSent()) {
      EXPECT_EQ(instlib::testing::Header(packet)->type, type);
      // The record starts zeroed and takes at most its own size. Packets are held in 32-bit words,
      // hence the factor of 4.
      Record record{};
      std::memcpy(&record, packet.data(), std::min(sizeof record, packet.size() * 4));
      records.push_back(record);
    }
    return records;
  }
};

TEST_F(ProcessorFiltersTest, AdaptiveModeRowsReadAndSendTheStoredFilter) {
  struct Row {
    uint32_t mode, ref1, ref2;
    const char* shown;  // "" for no row
    bool secondList;
    uint32_t sentMode, sentRef1, sentRef2;
  };
  // The row shown depends on the mode and on whether the references match: mode 1 with 3 and 3 is
  // a "1 Chan" row, with 2 and 3 a "2 Chan" row. In the last case 0 and 9 differ, so two channels
  // are shown, but the list holds only channels 1 to 4 and both references fall back to 1.
  const Row rows[] = {
      {0, 1, 1, "Disabled", true, 0, 1, 1},
      {1, 3, 3, "1 Chan Spike + Continuous Data", false, 1, 3, 3},
      {1, 2, 3, "2 Chan Spike + Continuous Data", true, 1, 2, 3},
      {2, 4, 4, "1 Chan Spike Data", false, 2, 4, 4},
      {2, 1, 4, "2 Chan Spike Data", true, 2, 1, 4},
      {7, 2, 2, "", true, 7, 2, 2},  // a mode no row stands for is kept
      {1, 0, 9, "2 Chan Spike + Continuous Data", true, 1, 1, 1},  // no such rows: reference 1
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.shown);
    StoreAdapt(row.mode, 0.001f, row.ref1, row.ref2);
    CDlgAdaptFilter dialog(nullptr);
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(ComboText(dialog, CDlgAdaptFilter::kModeId), row.shown);
    // Only the "1 Chan" rows hide the second list; it also shows for the disabled filter and for a
    // mode without a row.
    EXPECT_EQ(Item(dialog, CDlgAdaptFilter::kReference2Id)->isVisible(), row.secondList);
    // Only mode 0 disables the first list; the unknown mode 7 leaves it usable.
    EXPECT_EQ(Item(dialog, CDlgAdaptFilter::kReference1Id)->isEnabled(), row.mode != 0);
    EXPECT_EQ(std::string(dialog.GetDlgItem(CDlgAdaptFilter::kLearningRateId)->GetWindowText()), "1.00e-03");
    ClickItem(dialog, IDOK);  // modified from the start: OK always sends
    const auto sent = Sent<qzPKT_ADAPTFILTINFO>(qzTYPE_ADAPTFILTINFO_SET);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].header.instrument, 0);
    EXPECT_EQ(sent[0].mode, row.sentMode);
    EXPECT_EQ(sent[0].refchan[0], row.sentRef1);
    EXPECT_EQ(sent[0].refchan[1], row.sentRef2);
    // Compared exactly: the rate must come back as the same float although the edit shows only
    // three digits.
    EXPECT_EQ(sent[0].learningRate, 0.001f);
  }
}

TEST_F(ProcessorFiltersTest, AdaptiveOneChannelRowSendsItsReferenceTwice) {
  StoreAdapt(2, 0.0f, 1, 2);
  CDlgAdaptFilter dialog(nullptr);
  ASSERT_TRUE(dialog.Create());
  EXPECT_EQ(ComboRows(dialog, CDlgAdaptFilter::kReference1Id),
            (std::vector<std::string>{"elec1", "elec2", "elec3", "ainp1"}));
  // The filter starts as "2 Chan Spike Data" with references 1 and 2. Row 1 is "1 Chan Spike +
  // Continuous Data", so the mode sent changes from 2 to 1.
  PickComboRow(dialog.GetDlgItem(CDlgAdaptFilter::kModeId), 1);
  EXPECT_FALSE(Item(dialog, CDlgAdaptFilter::kReference2Id)->isVisible());
  // Row 3 is ainp1, channel 4. The request has no flag for one channel: sending 4 in both places
  // is what says so, and the hidden second list must not bring back the stored 2.
  PickComboRow(dialog.GetDlgItem(CDlgAdaptFilter::kReference1Id), 3);
  ClickItem(dialog, CDlgAdaptFilter::kApplyId);
  const auto sent = Sent<qzPKT_ADAPTFILTINFO>(qzTYPE_ADAPTFILTINFO_SET);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].mode, 1u);
  EXPECT_EQ(sent[0].refchan[0], 4u);
  EXPECT_EQ(sent[0].refchan[1], 4u);
  EXPECT_EQ(sent[0].learningRate, 0.0f);  // the stored 0 goes back as it was
  EXPECT_TRUE(dialog.IsWindowVisible());
}

TEST_F(ProcessorFiltersTest, AdvancedButtonShowsTheLearningRateAndGrowsTheDialog) {
  StoreAdapt(1, 0.5f, 1, 2);
  CDlgAdaptFilter dialog(nullptr);
  ASSERT_TRUE(dialog.Create());
  EXPECT_FALSE(Item(dialog, CDlgAdaptFilter::kLearningRateId)->isVisible());
  // The growth is 16 vertical dialog units in pixels, taken as 8 units mapped and then doubled.
  // Mapping 16 at once could round differently and be a pixel off.
  const int d = 2 * MapDialogRect(CRect(0, 0, 4, 8)).Height();
  // With a growth of zero the comparisons below would hold even if nothing moved.
  ASSERT_GT(d, 0);
  const QSize size = dialog.GetWidget()->size();
  const QPoint ok = Item(dialog, IDOK)->pos();
  const QPoint ref2 = Item(dialog, CDlgAdaptFilter::kReference2Id)->pos();
  const QSize group = Item(dialog, CDlgAdaptFilter::kGroupId)->size();
  ClickItem(dialog, CDlgAdaptFilter::kAdvancedId);
  EXPECT_TRUE(Item(dialog, CDlgAdaptFilter::kLearningRateId)->isVisible());
  EXPECT_TRUE(Item(dialog, CDlgAdaptFilter::kLearningRateLabelId)->isVisible());
  // The window and the group box grow by the same amount by which OK and the second reference list
  // move down, so the learning rate fits in between without covering them.
  EXPECT_EQ(dialog.GetWidget()->size(), size + QSize(0, d));
  EXPECT_EQ(Item(dialog, IDOK)->pos(), ok + QPoint(0, d));
  EXPECT_EQ(Item(dialog, CDlgAdaptFilter::kReference2Id)->pos(), ref2 + QPoint(0, d));
  EXPECT_EQ(Item(dialog, CDlgAdaptFilter::kGroupId)->size(), group + QSize(0, d));
  // The second click has to undo the first exactly; otherwise the dialog would creep with each
  // pair of clicks.
  ClickItem(dialog, CDlgAdaptFilter::kAdvancedId);
  EXPECT_FALSE(Item(dialog, CDlgAdaptFilter::kLearningRateId)->isVisible());
  EXPECT_EQ(dialog.GetWidget()->size(), size);
  EXPECT_EQ(Item(dialog, IDOK)->pos(), ok);
}

TEST_F(ProcessorFiltersTest, LearningRateThatIsNoNumberOfAtLeastZeroIsRefused) {
  StoreAdapt(1, 0.5f, 1, 2);
  // "1e40" is a valid number but lies beyond the largest float, about 3.4e38, so it is refused
  // just like "inf".
  for (const char* typed : {"nan", "-1e-3", "abc", "", "1e40", "inf"}) {
    SCOPED_TRACE(typed);
    // Records the message boxes from here on, one recorder for each value, so the count below
    // starts from zero.
    MessageBoxRecorder boxes;
    CDlgAdaptFilter dialog(nullptr);
    ASSERT_TRUE(dialog.Create());
    ClickItem(dialog, CDlgAdaptFilter::kAdvancedId);
    auto* edit = qobject_cast<QLineEdit*>(Item(dialog, CDlgAdaptFilter::kLearningRateId));
    edit->setFocus();
    edit->selectAll();
    // Deletes the old text as a step of its own: for the empty string keyClicks types nothing, and
    // the selected 0.5 would otherwise stay in the edit.
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, typed);
    ClickItem(dialog, CDlgAdaptFilter::kApplyId);
    ClickItem(dialog, IDOK);
    // One box for Apply and one for OK. The refused OK must neither close the dialog nor queue a
    // request.
    EXPECT_EQ(boxes.boxes.size(), 2u);
    EXPECT_TRUE(dialog.IsWindowVisible());
    EXPECT_TRUE(TakeSent().empty());
  }
}

TEST_F(ProcessorFiltersTest, ProcessorIsTakenOnlyWhenItsInstrumentRuns) {
  StoreAdapt(1, 0.5f, 1, 2);
  StoreAdapt(2, 0.25f, 2, 1, 2);
  CDlgAdaptFilter stays(nullptr);
  // Processor 2 has a stored filter but its instrument is not running yet, so SetProc leaves the
  // dialog on processor 1. The same goes for 7, for which there is no processor.
  stays.SetProc(2);
  EXPECT_EQ(stays.GetProc(), 1);
  stays.SetProc(7);
  EXPECT_EQ(stays.GetProc(), 1);
  CDlgLncSettings lncStays(nullptr);
  lncStays.SetProc(2);
  EXPECT_EQ(lncStays.GetProc(), 1);

  instance->SetInstrumentState(2, qzINSTRUMENT_RUNNING);
  CDlgAdaptFilter second(nullptr);
  // The processor has to be chosen before Create, which fills the lists from it.
  second.SetProc(2);
  EXPECT_EQ(second.GetProc(), 2);
  ASSERT_TRUE(second.Create());
  EXPECT_EQ(ComboRows(second, CDlgAdaptFilter::kReference1Id), (std::vector<std::string>{"far1", "far2"}));
  EXPECT_EQ(ComboText(second, CDlgAdaptFilter::kModeId), "2 Chan Spike Data");
  ClickItem(second, IDOK);
  const auto sent = Sent<qzPKT_ADAPTFILTINFO>(qzTYPE_ADAPTFILTINFO_SET);
  ASSERT_EQ(sent.size(), 1u);
  // Instrument 1 is processor 2. The reference 2 is the number within that processor, far2, and
  // not its system-wide number 10.
  EXPECT_EQ(sent[0].header.instrument, 1);
  EXPECT_EQ(sent[0].refchan[0], 2u);
  EXPECT_EQ(sent[0].learningRate, 0.25f);
}

TEST_F(ProcessorFiltersTest, LineNoiseFrequencyIsTheNearestRow) {
  struct Row {
    uint32_t stored;
    const char* shown;
    uint32_t sent;
  };
  // 55 is equally far from both rows and goes to 60, while 54 goes to 50. 4000000000 does not fit
  // a signed 32-bit integer; a distance worked out in one could turn negative and pick the wrong
  // row.
  for (const Row& row : {Row{60, "60 Hz", 60}, Row{55, "60 Hz", 60}, Row{54, "50 Hz", 50}, Row{50, "50 Hz", 50},
                         Row{0, "50 Hz", 50}, Row{4000000000u, "60 Hz", 60}}) {
    SCOPED_TRACE(row.stored);
    StoreLnc(row.stored, 2);
    CDlgLncSettings dialog(nullptr);
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(ComboText(dialog, CDlgLncSettings::kFrequencyId), row.shown);
    EXPECT_EQ(ComboText(dialog, CDlgLncSettings::kReferenceId), "elec2");
    ClickItem(dialog, IDOK);
    EXPECT_FALSE(dialog.IsWindowVisible());
    const auto sent = Sent<qzPKT_LNC>(qzTYPE_LNC_SET);
    ASSERT_EQ(sent.size(), 1u);
    // The row's frequency is sent, not the stored one: a stored 55 goes out as 60.
    EXPECT_EQ(sent[0].frequency, row.sent);
    EXPECT_EQ(sent[0].refchan, 2u);
    EXPECT_EQ(sent[0].globalMode, 0u);
    EXPECT_EQ(sent[0].header.instrument, 0);
  }
}

TEST_F(ProcessorFiltersTest, LineNoiseWithoutAReferenceStaysOpenAndSendsNothing) {
  // The first processor's list ends at channel 4, so none of these has a row and the list starts
  // without a choice.
  for (uint32_t reference : {0u, 5u, 600u}) {  // none, beyond the list, beyond any channel
    SCOPED_TRACE(reference);
    StoreLnc(50, reference);
    MessageBoxRecorder boxes;
    CDlgLncSettings dialog(nullptr);
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(ComboText(dialog, CDlgLncSettings::kReferenceId), "");
    ClickItem(dialog, IDOK);
    EXPECT_TRUE(dialog.IsWindowVisible());
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Choose an LNC reference channel.");
    EXPECT_TRUE(TakeSent().empty());
    // Row 3 is channel 4. The same dialog then sends its request, so the refusal before has left
    // it usable.
    PickComboRow(dialog.GetDlgItem(CDlgLncSettings::kReferenceId), 3);
    ClickItem(dialog, CDlgLncSettings::kApplyId);
    const auto sent = Sent<qzPKT_LNC>(qzTYPE_LNC_SET);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].refchan, 4u);
  }
  // Without a record the lists stay empty and nothing is sent.
  std::memset(&cfg->lnc[0], 0, sizeof cfg->lnc[0]);
  MessageBoxRecorder boxes;
  CDlgLncSettings empty(nullptr);
  ASSERT_TRUE(empty.Create());
  EXPECT_TRUE(ComboRows(empty, CDlgLncSettings::kFrequencyId).empty());
  ClickItem(empty, IDOK);
  // OK still brings up a box here, since there is no reference to choose.
  EXPECT_EQ(boxes.boxes.size(), 1u);
  EXPECT_TRUE(TakeSent().empty());
}

TEST_F(ProcessorFiltersTest, ReferenceElectrodeFilterOfTheFirstProcessor) {
  struct Row {
    uint32_t mode, reference;
    const char* shownMode;
    const char* shownReference;
    uint32_t sentMode, sentReference;
  };
  // Unlike the line-noise dialog, this one accepts a missing reference and sends 0 for it without
  // asking.
  const Row rows[] = {
      {1, 3, "Enabled", "elec3", 1, 3},
      {2, 4, "Spike data", "ainp1", 2, 4},
      {0, 1, "Disabled", "elec1", 0, 1},
      {9, 0, "", "", 9, 0},  // a mode no row stands for is kept; no reference sends 0
      {1, 9, "Enabled", "", 1, 0},  // processor 2's channels are not listed
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.shownMode);
    StoreRefElec(row.mode, row.reference);
    CDlgRefElecFilter dialog(nullptr);
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(ComboRows(dialog, CDlgRefElecFilter::kReferenceId),
              (std::vector<std::string>{"elec1", "elec2", "elec3", "ainp1"}));
    EXPECT_EQ(ComboText(dialog, CDlgRefElecFilter::kModeId), row.shownMode);
    EXPECT_EQ(ComboText(dialog, CDlgRefElecFilter::kReferenceId), row.shownReference);
    // As in the adaptive filter, only mode 0 disables the reference list; the unknown mode 9 does
    // not.
    EXPECT_EQ(Item(dialog, CDlgRefElecFilter::kReferenceId)->isEnabled(), row.mode != 0);
    ClickItem(dialog, IDOK);
    const auto sent = Sent<qzPKT_REFELECFILTINFO>(qzTYPE_REFELECFILTINFO_SET);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].mode, row.sentMode);
    EXPECT_EQ(sent[0].refchan, row.sentReference);
    EXPECT_EQ(sent[0].header.instrument, 0);
  }
  StoreRefElec(1, 1);
  CDlgRefElecFilter dialog(nullptr);
  ASSERT_TRUE(dialog.Create());
  // Starts from mode 1 and reference 1 so that both picks are real changes. The mode rows are
  // numbered like the modes, so row 2 sends 2, while the reference rows start at channel 1, so row
  // 1 sends 2 as well.
  PickComboRow(dialog.GetDlgItem(CDlgRefElecFilter::kModeId), 2);
  PickComboRow(dialog.GetDlgItem(CDlgRefElecFilter::kReferenceId), 1);
  ClickItem(dialog, CDlgRefElecFilter::kApplyId);
  const auto sent = Sent<qzPKT_REFELECFILTINFO>(qzTYPE_REFELECFILTINFO_SET);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].mode, 2u);
  EXPECT_EQ(sent[0].refchan, 2u);
}

}  // namespace
}  // namespace optiform_test
