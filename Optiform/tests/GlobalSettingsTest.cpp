// The global settings dialog: the spike width and pre-threshold samples with their
// up-down arrows, the values refused out of range, the system request it sends and the
// lock while a recording runs.

#include "Optiform/CDlgGlobalSettings.h"
#include "Optiform/tests/OptiformWorld.h"
#include "instlib/qzSystemRecords.h"

#include <QLineEdit>
#include <QTest>

#include <cstring>

namespace optiform_test {
namespace global_settings_test {

using platform::ui::testing::MessageBoxRecorder;
using D = CDlgGlobalSettings;

// Works the global settings dialog through its own controls and compares what it shows and sends
// with the shared configuration. The fixture stores a spike length of 48 and 10 pre-threshold
// samples before each test. A test then types, clicks or reports a recording state, and
// SentLengths turns the outgoing requests into number pairs. Reading takes the requests away, so a
// second call covers just what was sent since the first.
class GlobalSettingsTest : public OptiformWorld {
 protected:
  void SetUp() override {
    OptiformWorld::SetUp();
    SetSpikeLength(48);
    cfg->sysinfo.spikepre = 10;
  }
  // Clicks an arrow of the up-down control: 0 up, 1 down.
  static void Arrow(CDialog& dialog, int spinId, int arrow) {
    // The arrows are picked by position among the control's child widgets, so this depends on the
    // up arrow coming before the down arrow.
    QTest::mouseClick(Item(dialog, spinId)->findChildren<QWidget*>()[arrow], Qt::LeftButton);
  }
  static bool AllEnabled(CDialog& dialog, bool enabled) {
    // The cast keeps the list's elements all int, as deducing its type requires. A partly locked
    // dialog fails this check for true and for false alike.
    for (int id : {int(IDOK), D::kApplyId, D::kWidthId, D::kWidthSpinId, D::kPreThresholdId, D::kPreThresholdSpinId})
      if (Item(dialog, id)->isEnabled() != enabled) return false;
    return true;
  }
  // (spike length, pre-threshold samples) of each spike-length request.
  std::vector<std::pair<uint32_t, uint32_t>> SentLengths() {
    std::vector<std::pair<uint32_t, uint32_t>> sent;
    for (const Packet& packet : TakeSent()) {
      if (instlib::testing::Header(packet)->type != qzTYPE_SYSINFO_SPKLEN_SET) continue;
      qzPKT_SYSINFO record{};
      // Copies no more than either side holds: a short packet leaves the rest of the record zero,
      // a longer one is cut. The packet's size counts 4-byte words.
      std::memcpy(&record, packet.data(), std::min(sizeof record, packet.size() * 4));
      sent.emplace_back(record.spikelen, record.spikepre);
    }
    return sent;
  }
};

using Lengths = std::vector<std::pair<uint32_t, uint32_t>>;

TEST_F(GlobalSettingsTest, ShowsTheStoredValuesAndSendsThemOnApplyAndOk) {
  D dialog(nullptr);
  ASSERT_TRUE(dialog.Create());
  EXPECT_EQ(ItemText(dialog, D::kWidthId), "48");
  EXPECT_EQ(ItemText(dialog, D::kPreThresholdId), "10");
  EXPECT_TRUE(AllEnabled(dialog, true));
  TypeInto(dialog, D::kWidthId, "64");
  ClickItem(dialog, D::kApplyId);
  EXPECT_EQ(SentLengths(), (Lengths{{64, 10}}));
  EXPECT_TRUE(dialog.IsWindowVisible());
  TypeInto(dialog, D::kPreThresholdId, "20");
  ClickItem(dialog, IDOK);
  // The width is still 64 although the test never stored it, so OK sends both edits as they stand,
  // not just the last one changed.
  EXPECT_EQ(SentLengths(), (Lengths{{64, 20}}));
  EXPECT_FALSE(dialog.IsWindowVisible());
}

TEST_F(GlobalSettingsTest, UpDownsStepFromTheTypedNumberAndWrapAtTheirEnds) {
  D dialog(nullptr);
  ASSERT_TRUE(dialog.Create());
  struct Row {
    int edit, spin;
    const char* typed;
    int arrow;  // 0 up, 1 down
    const char* shown;
  };
  // A step past an end lands on the other end: 128 + 2 = 130 gives 30, and 30 - 2 = 28 gives 128.
  // The odd 31 goes to 33, so the typed number is not first rounded to even.
  const Row rows[] = {
      {D::kWidthId, D::kWidthSpinId, "31", 0, "33"},   // the width steps by 2
      {D::kWidthId, D::kWidthSpinId, "40", 1, "38"},
      {D::kWidthId, D::kWidthSpinId, "128", 0, "30"},  // wraps
      {D::kWidthId, D::kWidthSpinId, "30", 1, "128"},
      {D::kPreThresholdId, D::kPreThresholdSpinId, "5", 0, "6"},
      {D::kPreThresholdId, D::kPreThresholdSpinId, "20", 0, "1"},
      {D::kPreThresholdId, D::kPreThresholdSpinId, "1", 1, "20"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.typed);
    TypeInto(dialog, row.edit, row.typed);
    Arrow(dialog, row.spin, row.arrow);
    EXPECT_EQ(ItemText(dialog, row.edit), row.shown);
  }
}

TEST_F(GlobalSettingsTest, ValuesOutOfRangeAreRefusedAndNothingIsSent) {
  // These are the nearest values outside the ranges 30 to 128 and 1 to 20.
  for (const auto& [id, typed] : {std::pair{D::kWidthId, "129"}, std::pair{D::kWidthId, "29"},
                                  std::pair{D::kPreThresholdId, "0"}, std::pair{D::kPreThresholdId, "21"}}) {
    SCOPED_TRACE(typed);
    MessageBoxRecorder boxes;
    D dialog(nullptr);
    ASSERT_TRUE(dialog.Create());
    TypeInto(dialog, id, typed);
    ClickItem(dialog, D::kApplyId);
    ClickItem(dialog, IDOK);
    // One box for Apply and one for OK; the recorder is new in each round, so the count starts at
    // zero.
    EXPECT_EQ(boxes.boxes.size(), 2u);
    EXPECT_TRUE(dialog.IsWindowVisible());
    EXPECT_TRUE(SentLengths().empty());
  }
}

TEST_F(GlobalSettingsTest, LockedWhileARecordingRuns) {
  // Reported before the dialog exists, so the lock has to come from the state found on opening.
  // Further down, 3 unlocks and 2 locks the open dialog.
  ReportRecording(2);
  D dialog(nullptr);
  ASSERT_TRUE(dialog.Create());
  EXPECT_TRUE(AllEnabled(dialog, false));
  ReportRecording(3);
  ASSERT_TRUE(TickUntil([&] { return AllEnabled(dialog, true); }));
  ReportRecording(2);
  ASSERT_TRUE(TickUntil([&] { return AllEnabled(dialog, false); }));
  ClickItem(dialog, IDOK);
  EXPECT_TRUE(dialog.IsWindowVisible());
  EXPECT_TRUE(SentLengths().empty());
}

TEST_F(GlobalSettingsTest, WithoutASystemRecordNothingCanBeSent) {
  std::memset(&cfg->sysinfo, 0, sizeof cfg->sysinfo);
  D dialog(nullptr);
  ASSERT_TRUE(dialog.Create());
  EXPECT_FALSE(Item(dialog, IDOK)->isEnabled());
  EXPECT_FALSE(Item(dialog, D::kApplyId)->isEnabled());
  // A recording's stop does not unlock a dialog that has nothing to edit.
  ReportProbe probe;
  ASSERT_TRUE(probe.Create());
  ReportRecording(3);
  // The probe's count shows that the stop report was delivered. Without this wait, the next check
  // could pass before the report had any chance to unlock the button.
  ASSERT_TRUE(TickUntil([&] { return probe.reports == 1; }));
  EXPECT_FALSE(Item(dialog, IDOK)->isEnabled());
  // The command is sent directly because a disabled button ignores clicks; the handler itself must
  // send nothing.
  dialog.SendMessage(WM_COMMAND, MAKEWPARAM(D::kApplyId, BN_CLICKED));
  EXPECT_TRUE(SentLengths().empty());
}

}  // namespace global_settings_test
}  // namespace optiform_test
