// The analog input dialog by acquisition group: the preset write table, the raw stream
// against the full-rate presets, and the recording lock.

#include "Optiform/CDlgAnalogInAuto.h"
#include "Optiform/tests/AnalogInWorld.h"
#include "instlib/qzChannels.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

namespace optiform_test {
namespace {

using A = CDlgAnalogInAuto;
using Kinds = std::vector<std::pair<uint16_t, uint32_t>>;

// Lets the tests speak of preset numbers: SetPreset writes a preset's filter and group into a
// channel's record, and SentPresets turns the filter and group of each request back into a number.
class AnalogInAutoTest : public AnalogInWorld {
 protected:
  void SetPreset(uint32_t chan, uint32_t preset) {
    Chan(chan).smpfilter = qzGetSamplingPresetFilter(preset);
    Chan(chan).smpgroup = qzGetSamplingPresetGroup(preset);
  }
  // The preset each sampling request sets, by channel.
  std::vector<std::pair<uint32_t, uint32_t>> SentPresets() {
    std::vector<std::pair<uint32_t, uint32_t>> presets;
    for (const Request& r : Requests()) {
      // Only for steps that send nothing but sampling requests; a request of another type fails
      // the test here.
      EXPECT_EQ(r.type, qzTYPE_CHANINFO_SAMPLING_SET);
      // 99 lies outside presets 0 to 8, so a filter and group that match none of them cannot pass
      // for preset 0, which means off.
      uint32_t preset = 99;
      for (uint32_t p = 0; p <= 8; ++p)
        if (qzGetSamplingPresetFilter(p) == r.record.smpfilter && qzGetSamplingPresetGroup(p) == r.record.smpgroup)
          preset = p;
      presets.emplace_back(r.chan, preset);
    }
    return presets;
  }
};

using Presets = std::vector<std::pair<uint32_t, uint32_t>>;

// Each row sets the presets of channels 1 and 2, plays the operator's changes and compares what
// Apply sends. List row n stands for preset n + 1, so picking row 3 sends preset 4. A pick alone
// reaches only channels that are on, while checking the box alone gives preset 1 to the channel
// that was off and leaves the other as it is. Switching off sends preset 0 only to channels that
// were on, whatever row was picked.
TEST_F(AnalogInAutoTest, ThePresetWriteTable) {
  struct Row {
    const char* what;
    uint32_t preset1, preset2;
    int check;  // the state the operator leaves, or -1 for an untouched check
    int row;    // the row picked, or -1 for an untouched list
    Presets sent;
  };
  const Row rows[] = {
      {"both on, unchecked", 2, 5, BST_UNCHECKED, -1, {{1, 0}, {2, 0}}},
      {"both on, row 3", 2, 5, -1, 3, {{1, 4}, {2, 4}}},
      {"both on, nothing changed", 2, 5, -1, -1, {}},
      {"one on, row 3", 0, 5, -1, 3, {{2, 4}}},
      {"one on, checked", 0, 5, BST_CHECKED, -1, {{1, 1}}},
      {"one on, checked and row 1", 0, 5, BST_CHECKED, 1, {{1, 2}, {2, 2}}},
      {"one on, unchecked and row 1", 0, 5, BST_UNCHECKED, 1, {{2, 0}}},
      {"both off, checked", 0, 0, BST_CHECKED, 4, {{1, 5}, {2, 5}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    SetPreset(1, row.preset1);
    SetPreset(2, row.preset2);
    A dialog(nullptr, 0, {1, 2});
    ASSERT_TRUE(dialog.Create());
    // Equal presets select their row, 5 for instance row 4; preset 0 has no row of its own and
    // shows row 0. Different presets select none.
    if (row.preset1 == row.preset2) EXPECT_EQ(SelectedRow(dialog, D::kContFilterId), row.preset1 ? int(row.preset1) - 1 : 0);
    else EXPECT_EQ(SelectedRow(dialog, D::kContFilterId), -1);
    // The check compares only on and off, not the presets: 2 and 5 show it checked although the
    // list has no selection, while 0 and 5 make it indeterminate.
    const bool onAgrees = (row.preset1 != 0) == (row.preset2 != 0);
    EXPECT_EQ(Check(dialog, A::kContinuousId),
              (!onAgrees ? BST_INDETERMINATE : row.preset1 ? BST_CHECKED : BST_UNCHECKED));
    // One channel that is on is enough to enable the list; the sum is 0 only when both are off.
    EXPECT_TRUE(Enabled(dialog, D::kContFilterId) || row.preset1 + row.preset2 == 0);
    // The list takes a pick only while continuous acquisition is not switched off.
    if (row.check == BST_CHECKED) ClickTo(dialog, A::kContinuousId, row.check);
    if (row.row >= 0) Pick(dialog, D::kContFilterId, row.row);
    // Unchecking has to follow the pick, since it disables the list; checking has to come before
    // it.
    if (row.check >= 0 && row.check != BST_CHECKED) ClickTo(dialog, A::kContinuousId, row.check);
    Click(dialog, D::kApplyId);
    EXPECT_EQ(SentPresets(), row.sent);
  }
}

// Covers both directions: a raw stream already on removes the full-rate rows from the list, and a
// full-rate pick disables the raw stream's check.
TEST_F(AnalogInAutoTest, TheRawStreamAndTheFullRatePresetsExcludeEachOther) {
  SetPreset(1, 6);
  Chan(1).ainpopts = qzAINPOPT_RAWSTREAM;
  {
    A dialog(nullptr, 0, 1);
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(Check(dialog, D::kRawDataId), BST_CHECKED);
    // Preset 6 would be row 5, which this list of rows 0 to 4 does not have.
    EXPECT_EQ(Rows(dialog, D::kContFilterId),
              (std::vector<std::string>{"0.3 Hz - 150 Hz - 1 kS/s", "0.3 Hz - 250 Hz - 1 kS/s", "10 Hz - 250 Hz - 1 kS/s",
                                        "0.3 Hz - 500 Hz - 2 kS/s", "0.3 Hz - 2.5 kHz - 10 kS/s"}));
    // Nothing was touched before this Apply; the conflict alone makes the dialog send preset 0.
    Click(dialog, D::kApplyId);
    EXPECT_EQ(SentPresets(), (Presets{{1, 0}}));  // the full-rate preset goes
  }
  Chan(1).ainpopts = qzAINPOPT_RAWSTREAM;
  Chan(2).ainpopts = qzAINPOPT_RAWSTREAM | 2;  // and line-noise mode 2
  SetPreset(1, 2);
  SetPreset(2, 2);
  A dialog(nullptr, 0, {1, 2});
  ASSERT_TRUE(dialog.Create());
  ClickTo(dialog, D::kRawDataId, BST_UNCHECKED);
  ASSERT_EQ(Rows(dialog, D::kContFilterId).size(), 8u);
  // The first of the three rows that the list gains once the raw stream is off; it stands for
  // preset 6.
  Pick(dialog, D::kContFilterId, 5);  // "0.3 Hz - 7.5 kHz - 30 kS/s"
  EXPECT_FALSE(Enabled(dialog, D::kRawDataId));
  EXPECT_EQ(Check(dialog, D::kRawDataId), BST_UNCHECKED);
  Click(dialog, D::kApplyId);
  const auto requests = Requests();
  // The input options of both channels go out before any sampling request, so the raw stream is
  // cleared before the full-rate preset is set.
  ASSERT_EQ(KindsOf(requests), (Kinds{{qzTYPE_CHANINFO_AINP_SET, 1}, {qzTYPE_CHANINFO_AINP_SET, 2},
                                    {qzTYPE_CHANINFO_SAMPLING_SET, 1}, {qzTYPE_CHANINFO_SAMPLING_SET, 2}}));
  EXPECT_EQ(requests[0].record.ainpopts, 0u);
  EXPECT_EQ(requests[1].record.ainpopts, 2u);  // the line-noise mode stays
  EXPECT_EQ(requests[2].record.smpgroup, 5u);
}

// The chooser offers all eight presets even while the raw stream limits the dialog's own list to
// five, so it can return one that the list has no row for.
TEST_F(AnalogInAutoTest, AChooserPresetTheListDoesNotOfferIsIgnored) {
  SetPreset(1, 2);
  Chan(1).ainpopts = qzAINPOPT_RAWSTREAM;
  A dialog(nullptr, 0, 1);
  ASSERT_TRUE(dialog.Create());
  EXPECT_EQ(SelectedRow(dialog, D::kContFilterId), 1);
  // Queued before the click, because the chooser is modal and the click does not return until it
  // closes; the lambda then runs inside the chooser's event loop.
  QTimer::singleShot(0, [&] {
    ASSERT_TRUE(PumpUntil([] { return dynamic_cast<QDialog*>(QApplication::activeModalWidget()) != nullptr; }));
    QWidget* chooser = QApplication::activeModalWidget();
    auto* list = chooser->findChild<QComboBox*>();
    ASSERT_EQ(list->count(), 8);
    list->setFocus();
    while (list->currentIndex() < 6) QTest::keyClick(list, Qt::Key_Down);  // a 30 kS/s preset
    QTest::keyClick(chooser, Qt::Key_Return);
  });
  Click(dialog, D::kContChooserId);
  // Row 6 is past the list's last row, 4, so the selection stays on preset 2 and Apply finds
  // nothing to send.
  EXPECT_EQ(SelectedRow(dialog, D::kContFilterId), 1);
  Click(dialog, D::kApplyId);
  EXPECT_TRUE(SentPresets().empty());
}

// A channel whose filter and group match no preset counts as off on screen, yet differs from
// preset 0, so Apply has something to write for it.
TEST_F(AnalogInAutoTest, AChannelThatMatchesNoPresetShowsOffAndIsSwitchedOffOnlyByAWrite) {
  Chan(1).smpfilter = 3;  // no preset has filter 3
  Chan(1).smpgroup = 2;
  Chan(2).smpfilter = 0;  // nor filter 0 with group 0
  Chan(2).smpgroup = 0;
  SetPreset(3, 2);
  {
    // Opening, the channels' reports and Cancel send nothing.
    A dialog(nullptr, 0, std::vector<int>{1, 2});
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(Check(dialog, A::kContinuousId), BST_UNCHECKED);
    SetPreset(1, 5);
    // With channel 1 at preset 5 and channel 2 matching none, one is on and one off, hence the
    // indeterminate check. The next report takes channel 1 back to no preset.
    Report(1, qzTYPE_CHANINFO_SAMPLING_REPORT, [&] { return Check(dialog, A::kContinuousId) == BST_INDETERMINATE; });
    Chan(1).smpfilter = 3;
    Chan(1).smpgroup = 2;
    Report(1, qzTYPE_CHANINFO_SAMPLING_REPORT, [&] { return Check(dialog, A::kContinuousId) == BST_UNCHECKED; });
    Click(dialog, IDCANCEL);
    EXPECT_TRUE(SentPresets().empty());
  }
  // A write switches the channel that matches no preset to preset 0.
  A dialog(nullptr, 0, std::vector<int>{1, 3});
  ASSERT_TRUE(dialog.Create());
  EXPECT_TRUE(SentPresets().empty());
  EXPECT_EQ(Check(dialog, A::kContinuousId), BST_INDETERMINATE);
  // Applied without any change by the operator: channel 1 matches no preset and gets preset 0,
  // while channel 3 keeps preset 2 and gets no request.
  Click(dialog, D::kApplyId);
  EXPECT_EQ(SentPresets(), (Presets{{1, 0}}));
}

TEST_F(AnalogInAutoTest, WhileRecordingTheContinuousControlsAreLocked) {
  SetPreset(1, 2);
  A dialog(nullptr, 0, 1);
  ASSERT_TRUE(dialog.Create());
  // Checked first, so that the disabled state seen later can only come from the recording report.
  ASSERT_TRUE(Enabled(dialog, A::kContinuousId));
  ReportRecording(2);
  // Only the check box is waited for; the list and the raw stream's check are tested straight
  // after, so they must be locked in the same step.
  ASSERT_TRUE(TickUntil([&] { return !Enabled(dialog, A::kContinuousId); }));
  EXPECT_FALSE(Enabled(dialog, D::kContFilterId));
  EXPECT_FALSE(Enabled(dialog, D::kRawDataId));
  // The lock leaves the label alone, which can still be edited during a recording.
  EXPECT_TRUE(Enabled(dialog, D::kLabelEditId));
}

}  // namespace
}  // namespace optiform_test
