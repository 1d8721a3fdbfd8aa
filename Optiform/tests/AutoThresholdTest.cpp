// The automatic threshold dialog: the noise boundary of each analog input in degrees,
// sent to one channel or all, reset to the default, the detection multiplier, the
// reports that arrive while it is open, and the recording lock.

#include "Optiform/CDlgAutoThreshold.h"
#include "Optiform/tests/OptiformWorld.h"
#include "instlib/geometry/qzVector3.h"
#include "instlib/qzChannels.h"
#include "instlib/qzGetters.h"

#include <QLineEdit>
#include <QTest>

#include <cmath>
#include <cstring>

namespace optiform_test {
namespace auto_threshold_test {

using D = CDlgAutoThreshold;
using platform::ui::testing::MessageBoxRecorder;

// Drives the automatic threshold dialog through its controls and checks the packets it queues
// against the noise boundary records in the configuration. The fixture writes known boundaries
// into that shared configuration before a dialog is created, because the dialog shows those values
// when it opens. Tests then type, click or deliver reports, collect the queued packets and decode
// the boundary requests among them back to system channels. Stored angles are in radians while the
// dialog shows degrees, so the checks convert between the two. Many comparisons are exact to the
// byte, to tell a record passed through untouched from one rebuilt out of displayed text.
constexpr uint32_t kAnalogInputs[] = {1, 2, 3, 4, 9, 10};

class AutoThresholdTest : public OptiformWorld {
 protected:
  void SetUp() override {
    OptiformWorld::SetUp();
    // Values that no printed form gives back exactly.
    StoreBoundary(1, {0.1f, -2.3f, 7.77f}, {10.3f, 20.7f, 31.1f}, {0.5f, -0.25f, 1.0f});
    StoreBoundary(2, {1, 2, 3}, {40, 50, 60}, {0, 0, 0});
    // The multiplier is 0.7 times the threshold, the same ratio the dialog is expected to send
    // after an edit.
    cfg->detect.threshold = 2.0f;
    cfg->detect.multiplier = 1.4f;
  }
  // Builds each axis as a vector of the given length along its own coordinate axis, then turns all
  // three by the same angles in radians. With lengths 40, 50, 60 and zero angles the axes are
  // (40,0,0), (0,50,0) and (0,0,60). Channels count from 1, so channel 1 fills record 0.
  void StoreBoundary(uint32_t chan, std::array<float, 3> centre, std::array<float, 3> lengths,
                     std::array<float, 3> angles) {
    qzPKT_SS_NOISE_BOUNDARY& b = cfg->noiseBoundary[chan - 1];
    b.header.chid = qzCHID_CONFIG;
    b.header.type = qzTYPE_SS_NOISE_BOUNDARY_REPORT;
    b.header.dlen = 13;
    // The header holds the processor counted from 0 and the channel field is local to that
    // processor; SentBoundaries adds the 1 back when it maps to a system channel.
    b.header.instrument = uint8_t(qzGetChanProc(chan) - 1);
    b.chan = qzGetLocalChan(chan);
    std::memcpy(b.center, centre.data(), sizeof b.center);
    for (int axis = 0; axis < 3; ++axis) {
      float v[3] = {0, 0, 0};
      v[axis] = lengths[axis];
      qzRotateVector3(v, angles[0], angles[1], angles[2]);
      std::memcpy(b.axes[axis], v, sizeof v);
    }
  }
  // The text must begin with a number, since std::stod throws on an empty or non-numeric field.
  static double Number(CDialog& dialog, int id) { return std::stod(ItemText(dialog, id)); }
  static bool Enabled(CDialog& dialog, int id) { return dialog.GetDlgItem(id)->IsWindowEnabled() != FALSE; }

  // The boundary requests sent, by system channel.
  std::vector<std::pair<uint32_t, qzPKT_SS_NOISE_BOUNDARY>> SentBoundaries(const std::vector<Packet>& sent) {
    std::vector<std::pair<uint32_t, qzPKT_SS_NOISE_BOUNDARY>> boundaries;
    for (const Packet& packet : sent) {
      // Other requests, such as the detection settings, may share the batch and are skipped here.
      if (instlib::testing::Header(packet)->type != qzTYPE_SS_NOISE_BOUNDARY_SET) continue;
      qzPKT_SS_NOISE_BOUNDARY b{};
      // Packets are counted in 32-bit words, hence the factor 4. A wrong size fails the test
      // without stopping it, so the copy below is limited to the smaller size and cannot read past
      // the packet.
      EXPECT_EQ(packet.size() * 4, sizeof b);
      std::memcpy(&b, packet.data(), std::min(sizeof b, packet.size() * 4));
      boundaries.emplace_back(qzGetSystemChan(b.header.instrument + 1u, b.chan), b);
    }
    return boundaries;
  }
  // The centre and axes, byte for byte as the channel's record holds them.
  bool SameAsStored(uint32_t chan, const qzPKT_SS_NOISE_BOUNDARY& sent) const {
    const qzPKT_SS_NOISE_BOUNDARY& stored = cfg->noiseBoundary[chan - 1];
    // One comparison runs from the centre through the axes, which relies on the axes directly
    // following the centre in the record. Bytes are compared, so even a last-bit rounding
    // difference counts as a change.
    return std::memcmp(&sent.center, &stored.center, sizeof sent.center + sizeof sent.axes) == 0;
  }
  static bool IsDefault(const qzPKT_SS_NOISE_BOUNDARY& b) {
    // The first row is the centre and the other three are the axes, in the order of the record: a
    // sphere of radius 50 about the origin.
    const float expected[4][3] = {{0, 0, 0}, {50, 0, 0}, {0, 50, 0}, {0, 0, 50}};
    return std::memcmp(b.center, expected[0], sizeof expected) == 0;
  }
};

TEST_F(AutoThresholdTest, OpensOnTheFirstAnalogInputWithItsBoundaryInDegreesAndTheThreshold) {
  CDlgAutoThreshold dialog(nullptr);
  ASSERT_TRUE(dialog.Create());
  auto* combo = static_cast<CComboBox*>(dialog.GetDlgItem(D::kChannelId));
  std::vector<std::string> labels;
  for (int row = 0; row < combo->GetCount(); ++row) {
    CString text;
    combo->GetLBText(row, text);
    labels.push_back(text.c_str());
    // The row's item data carries the system channel, which differs from the row number: row 4 is
    // channel 9.
    EXPECT_EQ(combo->GetItemData(row), kAnalogInputs[row]);
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"elec1", "elec2", "elec3", "ainp1", "far1", "far2"}));
  EXPECT_EQ(dialog.GetChannel(), 1u);
  EXPECT_NEAR(Number(dialog, D::kCentreYId), -2.3, 1e-5);
  EXPECT_NEAR(Number(dialog, D::kLengthZId), 31.1, 1e-4);
  // 0.5 radians appears as about 28.648 degrees. The tolerance allows for the rounding of the
  // printed text.
  EXPECT_NEAR(Number(dialog, D::kAngleXId), 0.5 * 57.295826, 1e-3);
  EXPECT_NEAR(Number(dialog, D::kAngleYId), -0.25 * 57.295826, 1e-3);
  EXPECT_NEAR(Number(dialog, D::kAngleZId), 57.295826, 1e-3);
  // This field shows the threshold of 2, not the 1.4 stored as the multiplier.
  EXPECT_EQ(ItemText(dialog, D::kMultiplierId), "2");

  // Rows count from 0, so row 1 is channel 2. Its whole-number values print exactly and can be
  // compared as text.
  PickComboRow(combo, 1);
  EXPECT_EQ(dialog.GetChannel(), 2u);
  EXPECT_EQ(ItemText(dialog, D::kCentreZId), "3");
  EXPECT_EQ(ItemText(dialog, D::kLengthYId), "50");
  EXPECT_EQ(ItemText(dialog, D::kAngleZId), "0");
}

TEST_F(AutoThresholdTest, OkWithoutChangesSendsTheBoundaryExactlyAsStoredAndTheThresholdBack) {
  CDlgAutoThreshold dialog(nullptr);
  ASSERT_TRUE(dialog.Create());
  ClickItem(dialog, IDOK);
  const auto sent = TakeSent();
  const auto boundaries = SentBoundaries(sent);
  ASSERT_EQ(boundaries.size(), 1u);
  EXPECT_EQ(boundaries[0].first, 1u);
  // Channel 1's values do not survive printing, so equal bytes show that the stored record was
  // sent and not numbers read back from the fields.
  EXPECT_TRUE(SameAsStored(1, boundaries[0].second));
  const auto detect = Requests<qzPKT_SS_DETECT>(sent, qzTYPE_SS_DETECT_SET);
  ASSERT_EQ(detect.size(), 1u);
  EXPECT_EQ(detect[0].threshold, 2.0f);
  EXPECT_EQ(detect[0].multiplier, 1.4f);
}

TEST_F(AutoThresholdTest, EditedValuesAreSentByAnglesWhileUntouchedOnesStayExact) {
  CDlgAutoThreshold dialog(nullptr);
  ASSERT_TRUE(dialog.Create());
  // Only the centre changes: the axes stay as stored.
  TypeInto(dialog, D::kCentreXId, "4");
  ClickItem(dialog, D::kApplyId);
  auto boundaries = SentBoundaries(TakeSent());
  ASSERT_EQ(boundaries.size(), 1u);
  const qzPKT_SS_NOISE_BOUNDARY& first = boundaries[0].second;
  EXPECT_EQ(first.center[0], 4.0f);
  // The neighbouring coordinate was not edited, so it must keep its stored bits even though the
  // centre as a whole changed.
  EXPECT_EQ(first.center[1], cfg->noiseBoundary[0].center[1]);
  EXPECT_EQ(std::memcmp(first.axes, cfg->noiseBoundary[0].axes, sizeof first.axes), 0);

  // A new angle rebuilds the axes from the lengths and angles shown.
  TypeInto(dialog, D::kAngleZId, "90");
  TypeInto(dialog, D::kMultiplierId, "3");
  ClickItem(dialog, D::kApplyId);
  const auto sent = TakeSent();
  boundaries = SentBoundaries(sent);
  ASSERT_EQ(boundaries.size(), 1u);
  float lengths[3], angles[3];
  // The axes are turned back into lengths and angles, because a rebuilt boundary matches what was
  // typed only within rounding.
  qzCalcSSNoiseBoundaryLengths(&boundaries[0].second, lengths);
  qzCalcSSNoiseBoundaryAngles(&boundaries[0].second, angles);
  EXPECT_NEAR(lengths[0], 10.3, 1e-4);
  EXPECT_NEAR(lengths[2], 31.1, 1e-4);
  EXPECT_NEAR(angles[0], 0.5, 1e-4);
  // 90 degrees is about 1.5708 radians; the untouched first angle must still come out as 0.5.
  EXPECT_NEAR(angles[2], 90 * 0.01745328, 1e-4);
  const auto detect = Requests<qzPKT_SS_DETECT>(sent, qzTYPE_SS_DETECT_SET);
  ASSERT_EQ(detect.size(), 1u);
  EXPECT_EQ(detect[0].threshold, 3.0f);
  // The multiplier follows the threshold at 0.7 times its value, here about 2.1. Writing the
  // product in floats lets the comparison be exact.
  EXPECT_EQ(detect[0].multiplier, 3.0f * 0.7f);
}

TEST_F(AutoThresholdTest, ApplyToAllAsksThenSendsTheBoundaryToEveryAnalogInputButNoRefusedOne) {
  // The answers are used in order: No for the first question, Yes for the second.
  MessageBoxRecorder boxes({IDNO, IDYES});
  CDlgAutoThreshold dialog(nullptr);
  ASSERT_TRUE(dialog.Create());
  ClickItem(dialog, D::kApplyToAllId);  // answered No
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Are you sure you want to apply these settings to all channels?");
  // The low four bits of a message box type select its buttons; the mask ignores icon and other
  // flags.
  EXPECT_EQ(boxes.boxes[0].type & 0xF, UINT(MB_YESNO));
  EXPECT_TRUE(TakeSent().empty());

  ClickItem(dialog, D::kApplyToAllId);  // answered Yes
  const auto sent = TakeSent();
  EXPECT_TRUE(Requests<qzPKT_SS_DETECT>(sent, qzTYPE_SS_DETECT_SET).empty());  // the multiplier is not sent
  const auto boundaries = SentBoundaries(sent);
  ASSERT_EQ(boundaries.size(), std::size(kAnalogInputs));
  for (size_t i = 0; i < boundaries.size(); ++i) {
    EXPECT_EQ(boundaries[i].first, kAnalogInputs[i]);
    EXPECT_TRUE(SameAsStored(1, boundaries[i].second));  // channel 1's boundary everywhere
  }

  // A length of 0 is refused before anything is asked or sent.
  TypeInto(dialog, D::kLengthXId, "0");
  ClickItem(dialog, D::kApplyToAllId);
  // The count covers both earlier questions, so the third box is the range message and no new
  // question came before it.
  ASSERT_EQ(boxes.boxes.size(), 3u);
  EXPECT_EQ(boxes.boxes[2].text, "Please enter a number between 0.001 and 1e+06.");
  EXPECT_TRUE(TakeSent().empty());
}

TEST_F(AutoThresholdTest, ResetToDefaultsCancelNoAndYes) {
  MessageBoxRecorder boxes({IDCANCEL, IDNO, IDYES});
  CDlgAutoThreshold dialog(nullptr);
  ASSERT_TRUE(dialog.Create());
  // Kept to prove that Cancel leaves the display alone; the angle is nonzero, so a reset to 0
  // would be noticed.
  const std::string shownAngle = ItemText(dialog, D::kAngleXId);

  ClickItem(dialog, D::kResetId);  // Cancel: nothing, not even the display
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Apply the default boundary to all channels?");
  EXPECT_EQ(boxes.boxes[0].type & 0xF, UINT(MB_YESNOCANCEL));
  EXPECT_EQ(ItemText(dialog, D::kAngleXId), shownAngle);
  EXPECT_TRUE(TakeSent().empty());

  ClickItem(dialog, D::kResetId);  // No: the current channel only
  // Answering No still resets the displayed values; it only limits the request to the current
  // channel.
  EXPECT_EQ(ItemText(dialog, D::kAngleXId), "0");
  EXPECT_EQ(ItemText(dialog, D::kLengthYId), "50");
  EXPECT_EQ(ItemText(dialog, D::kCentreYId), "0");
  EXPECT_EQ(ItemText(dialog, D::kMultiplierId), "2");
  auto boundaries = SentBoundaries(TakeSent());
  ASSERT_EQ(boundaries.size(), 1u);
  EXPECT_EQ(boundaries[0].first, 1u);
  EXPECT_TRUE(IsDefault(boundaries[0].second));

  ClickItem(dialog, D::kResetId);  // Yes: every analog input
  boundaries = SentBoundaries(TakeSent());
  ASSERT_EQ(boundaries.size(), std::size(kAnalogInputs));
  for (const auto& [chan, boundary] : boundaries) EXPECT_TRUE(IsDefault(boundary)) << chan;
}

TEST_F(AutoThresholdTest, ABoundaryReportOfTheCurrentChannelIsShownAndBecomesWhatOkKeeps) {
  CDlgAutoThreshold dialog(nullptr);
  ASSERT_TRUE(dialog.Create());
  // Sends the configuration record as it stands at the call, so StoreBoundary has to run first for
  // the report to carry new values.
  auto report = [&](uint32_t chan) {
    Packet packet(sizeof(qzPKT_SS_NOISE_BOUNDARY) / 4);
    std::memcpy(packet.data(), &cfg->noiseBoundary[chan - 1], sizeof(qzPKT_SS_NOISE_BOUNDARY));
    Send(packet);
  };
  // Another channel's report changes nothing shown.
  StoreBoundary(2, {9, 9, 9}, {1, 1, 1}, {0, 0, 0});
  report(2);
  StoreBoundary(1, {5, 6, 7}, {11.1f, 22.2f, 33.3f}, {-0.5f, 0.125f, 0.75f});
  report(1);
  // The field starts near 0.1, so the wait cannot succeed until channel 1's report has been
  // handled.
  ASSERT_TRUE(TickUntil([&] { return ItemText(dialog, D::kCentreXId) == "5"; }));
  EXPECT_EQ(ItemText(dialog, D::kCentreZId), "7");
  EXPECT_NEAR(Number(dialog, D::kLengthYId), 22.2, 1e-4);
  EXPECT_NEAR(Number(dialog, D::kAngleXId), -0.5 * 57.295826, 1e-3);
  ClickItem(dialog, IDOK);
  const auto boundaries = SentBoundaries(TakeSent());
  ASSERT_EQ(boundaries.size(), 1u);
  // The new lengths have no exact printed form either, so a byte match means OK kept the reported
  // record, not the one loaded at opening.
  EXPECT_TRUE(SameAsStored(1, boundaries[0].second));
}

TEST_F(AutoThresholdTest, RecordingLocksTheBoundaryButNotTheMultiplier) {
  CDlgAutoThreshold dialog(nullptr);
  ASSERT_TRUE(dialog.Create());
  const int locked[] = {D::kChannelId, D::kCentreXId, D::kCentreYId, D::kCentreZId, D::kLengthXId,
                        D::kLengthYId, D::kLengthZId, D::kAngleXId,  D::kAngleYId,  D::kAngleZId,
                        D::kResetId,   D::kApplyId,   D::kDefaultsId, D::kApplyToAllId, IDOK};
  // Checked before recording starts, so that finding these controls disabled later proves a
  // change.
  for (int id : locked) EXPECT_TRUE(Enabled(dialog, id)) << id;
  ReportRecording(qzFILECFG_RECORDING);
  // Only OK is waited for; the others are checked at once, so the whole set must be locked in the
  // same update.
  ASSERT_TRUE(TickUntil([&] { return !Enabled(dialog, IDOK); }));
  for (int id : locked) EXPECT_FALSE(Enabled(dialog, id)) << id;
  EXPECT_TRUE(Enabled(dialog, D::kMultiplierId));
  ReportRecording(qzFILECFG_STOPPED);
  ASSERT_TRUE(TickUntil([&] { return Enabled(dialog, IDOK); }));
  for (int id : locked) EXPECT_TRUE(Enabled(dialog, id)) << id;
}

}  // namespace auto_threshold_test
}  // namespace optiform_test
