// The digital output dialog: the timed mode's frequency and duty arithmetic, the trigger
// encodings, the monitored units, channels that disagree, and the digital-output
// requests read back field by field.

#include "Optiform/CDlgPinwriter.h"
#include "Optiform/tests/OptiformWorld.h"
#include "instlib/qzChannels.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTest>

#include <cstring>

namespace optiform_test {
namespace pinwriter_test {

using D = CDlgPinwriter;

// One digital-output request as the instrument reads it.
struct Sent {
  // chan holds the system-wide number, worked out from the packet's instrument and its channel
  // within the processor. monitor joins monitorHigh in the upper 16 bits with monitorLow in the
  // lower, so 10 high and 20 low samples compare as 10u << 16 | 20u.
  uint32_t chan, options, monitor;
  int32_t value;
  uint32_t trigType, trigProc, trigChan, trigValue;
  // Lets a test compare a whole vector of requests in one go, which also checks their number and
  // their order.
  bool operator==(const Sent&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Sent.
// The switch back to std::dec matters: without it the value and trigger fields would print in hex
// too.
void PrintTo(const Sent& s, std::ostream* os) {
  *os << "{chan " << s.chan << std::hex << ", options 0x" << s.options << ", monitor 0x" << s.monitor << std::dec
      << ", value " << s.value << ", trigger " << s.trigType << "/" << s.trigProc << "/" << s.trigChan << "/"
      << s.trigValue << "}";
}

// Adds three digital outputs to the world: 6 and 7 on processor 1, and 11 on processor 2 for the
// selections that span processors.
class PinwriterTest : public OptiformWorld {
 protected:
  void SetUp() override {
    OptiformWorld::SetUp();
    // Processor 2 gets a third channel here. Processor 1 takes the system-wide numbers 1 to 8, so
    // channel 3 of processor 2 is number 11.
    AddProcessor(2, "Test Processor Two", 3);
    AddBank(1, 7, "DOUT");
    AddBank(2, 7, "DOUT2");
    const uint32_t dout = qzCHAN_EXISTS | qzCHAN_CONNECTED | qzCHAN_DOUT;
    AddChannel(6, 1, 6, 7, 1, "dout1", dout);
    AddChannel(7, 1, 7, 7, 2, "dout2", dout);
    AddChannel(11, 2, 3, 7, 1, "dout3", dout);
    status->counts.total = 11;
  }
  // Writes the stored record only and sends no report, so it has to run before the dialog is
  // created. The options are replaced whole, which also clears unit and tracking bits set earlier.
  void Timed(uint32_t chan, uint16_t high, uint16_t low, int32_t offset) {
    Chan(chan).doutopts = 0x40000;
    Chan(chan).monitorHigh = high;
    Chan(chan).monitorLow = low;
    Chan(chan).monitorOffset = offset;
  }
  // A box with a third, indeterminate state may need more than one click to arrive. Three clicks
  // pass through every state, so a box that does not respond ends in the assertion and not in an
  // endless loop. The assertion leaves this helper only; the calling test goes on.
  static void ClickTo(CDialog& dialog, int id, int state) {
    for (int guard = 0; int(dialog.IsDlgButtonChecked(id)) != state && guard < 3; ++guard) ClickItem(dialog, id);
    ASSERT_EQ(int(dialog.IsDlgButtonChecked(id)), state);
  }
  // Moves a slider with the arrow keys, as the operator does.
  static void MoveSlider(CDialog& dialog, int id, int position) {
    auto* slider = qobject_cast<QSlider*>(Item(dialog, id));
    slider->setFocus();
    // The two loops approach the position from either side, and at most one of them has work to do
    // unless a press overshoots. The guard of 1000 presses bounds a slider that does not move; the
    // longest way needed here is on the duty slider, from 250 down to 100.
    for (int guard = 0; slider->value() < position && guard < 1000; ++guard) QTest::keyClick(slider, Qt::Key_Right);
    for (int guard = 0; slider->value() > position && guard < 1000; ++guard) QTest::keyClick(slider, Qt::Key_Left);
    ASSERT_EQ(slider->value(), position);
  }
  static std::pair<int, int> Range(CDialog& dialog, int id) {
    auto* slider = qobject_cast<QSlider*>(Item(dialog, id));
    return {slider->minimum(), slider->maximum()};
  }
  // Drains the queue, so each call returns just what was sent since the last one. Packets of other
  // types are dropped without a failure.
  std::vector<Sent> SentOutputs() {
    std::vector<Sent> sent;
    // The header counts instruments from 0 while qzGetSystemChan takes a processor number from 1,
    // hence the added 1. The high count is widened to unsigned before the shift, because 65535 <<
    // 16 does not fit a signed int.
    for (const qzPKT_CHANINFO& r : ChanRequests(TakeSent(), qzTYPE_CHANINFO_DOUT_SET))
      sent.push_back({qzGetSystemChan(r.header.instrument + 1u, r.chan), r.doutopts,
                      uint32_t(r.monitorHigh) << 16 | r.monitorLow, r.monitorOffset, r.douttrigType, r.douttrigProc,
                      r.douttrigChan, r.douttrigVal});
    return sent;
  }
};

// The wave is 10 high and 20 low samples, a period of 30.
TEST_F(PinwriterTest, TimedModeShowsTheStoredWave) {
  Timed(6, 10, 20, 7);
  D dialog(nullptr, {6}, "Research");
  ASSERT_TRUE(dialog.Create());
  EXPECT_EQ(ComboText(dialog, D::kFunctionId), "Timed");
  // Only the controls of the timed mode may show; the source list belongs to monitoring and the
  // trigger list to the triggered mode.
  EXPECT_TRUE(Item(dialog, D::kFrequencySliderId)->isVisible());
  EXPECT_FALSE(Item(dialog, D::kSourceId)->isVisible());
  EXPECT_FALSE(Item(dialog, D::kTriggerId)->isVisible());
  // 30000 / 30 is exactly 1000: no decimals, and the slider ends on the last rate not below.
  EXPECT_EQ(ItemText(dialog, D::kFrequencyLabelId), "Frequency  1000Hz");
  EXPECT_EQ(qobject_cast<QSlider*>(Item(dialog, D::kFrequencySliderId))->value(), 4);
  // 10 of the 30 samples are high, 33.3 percent, shown as a whole number.
  EXPECT_EQ(ItemText(dialog, D::kDutyLabelId), "Duty Cycle 33%");
  EXPECT_EQ(ItemText(dialog, D::kHighId), "10");
  EXPECT_EQ(ItemText(dialog, D::kLowId), "20");
  EXPECT_EQ(ItemText(dialog, D::kOffsetId), "7");
}

// Until a wave is known the labels show their starting texts: here timed channels whose
// samples differ.
TEST_F(PinwriterTest, WithoutAKnownWaveTheLabelsKeepTheirStartingTexts) {
  // Both waves last 30 samples, so both run at 1000 Hz. The frequency still stays unknown, because
  // the separate high and low counts differ.
  Timed(6, 10, 20, 0);
  Timed(7, 15, 15, 0);
  D dialog(nullptr, {6, 7}, "Research");
  ASSERT_TRUE(dialog.Create());
  EXPECT_EQ(ItemText(dialog, D::kHighId), "");
  EXPECT_EQ(ItemText(dialog, D::kFrequencyLabelId), "Frequency:");
  EXPECT_EQ(ItemText(dialog, D::kDutyLabelId), "Duty Cycle:");
}

TEST_F(PinwriterTest, FrequencySliderSetsTheSamplesAndTheLabels) {
  Timed(6, 10, 20, 0);
  D dialog(nullptr, {6}, "");
  ASSERT_TRUE(dialog.Create());
  // The texts and the duty slider's range expected after the frequency slider has been moved to
  // position.
  struct Row {
    int position;
    const char *high, *low, *frequency, *duty;
    std::pair<int, int> dutyRange;
  };
  // A new rate gives a period of 30000 / rate samples, and the high part takes half of it, rounded
  // down: 10000 Hz gives 3 samples, 1 high and 2 low, so 33%. The duty range runs from 1 to the
  // period less 1, which leaves each part at least one sample: 1 to 499 for the 500 samples of 60
  // Hz. The stored wave starts the slider at 4 and no row repeats the position before it, so each
  // row really moves the slider.
  const Row rows[] = {
      {1, "1", "2", "Frequency 10000Hz", "Duty Cycle 33%", {1, 2}},
      {5, "250", "250", "Frequency  60.0Hz", "Duty Cycle 50%", {1, 499}},
      {0, "1", "1", "Frequency 15000Hz", "Duty Cycle 50%", {1, 1}},
      {8, "15000", "15000", "Frequency   1.0Hz", "Duty Cycle 50%", {1, 29999}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.position);
    MoveSlider(dialog, D::kFrequencySliderId, row.position);
    EXPECT_EQ(ItemText(dialog, D::kHighId), row.high);
    EXPECT_EQ(ItemText(dialog, D::kLowId), row.low);
    EXPECT_EQ(ItemText(dialog, D::kFrequencyLabelId), row.frequency);
    EXPECT_EQ(ItemText(dialog, D::kDutyLabelId), row.duty);
    EXPECT_EQ(Range(dialog, D::kDutySliderId), row.dutyRange);
    // The duty slider counts high samples, not percent.
    EXPECT_EQ(qobject_cast<QSlider*>(Item(dialog, D::kDutySliderId))->value(), std::stoi(row.high));
  }
  // Coming back from position 8 splits the 500 samples evenly again, so the duty slider starts
  // from 250.
  MoveSlider(dialog, D::kFrequencySliderId, 5);
  MoveSlider(dialog, D::kDutySliderId, 100);  // high 100, low 499 + 1 - 100
  EXPECT_EQ(ItemText(dialog, D::kHighId), "100");
  EXPECT_EQ(ItemText(dialog, D::kLowId), "400");
  EXPECT_EQ(ItemText(dialog, D::kDutyLabelId), "Duty Cycle 20%");
  TypeInto(dialog, D::kOffsetId, "-3");
  ClickItem(dialog, D::kApplyId);
  // The offset is signed and travels in its own field, apart from the two sample counts; the
  // trigger fields stay zero in the timed mode.
  EXPECT_EQ(SentOutputs(), (std::vector<Sent>{{6, 0x40000, 100u << 16 | 400u, -3, 0, 0, 0, 0}}));
}

TEST_F(PinwriterTest, TypedSamplesAreHeldToWhatTheFieldCarries) {
  Timed(6, 10, 20, 0);
  D dialog(nullptr, {6}, "");
  ASSERT_TRUE(dialog.Create());
  // Qt moves the keyboard focus only within the active window. Without this the Tab below might
  // not take the focus from the edit, and the typed zeros would not be corrected.
  QApplication::setActiveWindow(dialog.GetWidget());
  TypeInto(dialog, D::kHighId, "0");
  TypeInto(dialog, D::kLowId, "0");
  QTest::keyClick(Item(dialog, D::kLowId), Qt::Key_Tab);  // the focus leaves the edit
  // Zero is raised to 1 in both edits. That makes a period of 2 samples, the shortest there is,
  // and 30000 / 2 gives the 15000 Hz of slider position 0.
  EXPECT_EQ(ItemText(dialog, D::kHighId), "1");
  EXPECT_EQ(ItemText(dialog, D::kLowId), "1");
  EXPECT_EQ(ItemText(dialog, D::kFrequencyLabelId), "Frequency 15000Hz");
  EXPECT_EQ(qobject_cast<QSlider*>(Item(dialog, D::kFrequencySliderId))->value(), 0);

  // A count above 16 bits never spills into the other half of the monitor field.
  TypeInto(dialog, D::kHighId, "70000");
  TypeInto(dialog, D::kLowId, "-5");
  ClickItem(dialog, D::kApplyId);
  // 70000 is held at 65535 and -5 is raised to 1. Cut to 16 bits instead, 70000 would arrive as
  // 4464.
  EXPECT_EQ(SentOutputs(), (std::vector<Sent>{{6, 0x40000, 65535u << 16 | 1u, 0, 0, 0, 0, 0}}));
}

TEST_F(PinwriterTest, TriggeredOnABitEdge) {
  Chan(6).doutopts = 0x20000 | 0x2000000;  // monitoring with tracking
  D dialog(nullptr, {6}, "");
  ASSERT_TRUE(dialog.Create());
  EXPECT_EQ(ComboText(dialog, D::kFunctionId), "Monitor Electrode");
  // Row 2 is the triggered mode, so the tracking box, which belongs to monitoring, has to go.
  PickComboRow(dialog.GetDlgItem(D::kFunctionId), 2);
  EXPECT_TRUE(Item(dialog, D::kTriggerId)->isVisible());
  EXPECT_FALSE(Item(dialog, D::kTrackId)->isVisible());
  PickComboRow(dialog.GetDlgItem(D::kTriggerId), 2);  // "Digital Input Falling Edge"
  EXPECT_EQ(ItemText(dialog, D::kOption1LabelId), "Bit Number");
  EXPECT_FALSE(Item(dialog, D::kOption2Id)->isVisible());
  // The list counts bits from 0 but the request counts from 1: "Bit 3" is sent as trigger channel
  // 4.
  PickComboRow(dialog.GetDlgItem(D::kOption1Id), 3);
  EXPECT_EQ(ComboText(dialog, D::kOption1Id), "Bit 3");
  TypeInto(dialog, D::kPulseId, "30");
  ClickItem(dialog, IDOK);
  // The mode bit 0x80000 takes the place of the tracking bit 0x20000, while the bit of unit 1,
  // 0x2000000, stays as stored. The pulse length of 30 goes into the high half, with 1 in the low
  // half.
  EXPECT_EQ(SentOutputs(), (std::vector<Sent>{{6, 0x80000 | 0x2000000, 30u << 16 | 1u, 0, 2, 0, 4, 0}}));
}

// Each row opens a new dialog on the same stored record, makes its picks and reads back the one
// request.
TEST_F(PinwriterTest, TriggerEncodingsOfEachKind) {
  struct Row {
    int kind;
    int option1, option2;  // -1: not picked
    uint32_t type, proc, chan, value;
  };
  // The kind is both the row of the trigger list and the type sent. Channels are sent counting
  // from 1, so row 2 of the spike list is channel 3. "Any" is sent as 254 and a unit as its own
  // number. For kind 4, row 1 in both lists becomes a 2 in both bytes of 0x202.
  const Row rows[] = {
      {1, 0, -1, 1, 0, 1, 0},       // Bit 0 stands for bit number 1
      {3, 2, 2, 3, 0, 3, 2},        // elec3, Unit 2
      {3, 3, 0, 3, 0, 4, 254},      // ainp1, Any
      {4, 1, 1, 4, 0, 0, 0x202},    // ROI 2, Exit
      {5, -1, -1, 5, 0, 0, 0},      // recording start
      {6, -1, -1, 6, 0, 0, 0},      // extension (a "Research" cart)
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.kind);
    Chan(6).doutopts = 0x80000;
    // The cart name is in lower case here and row 6 is still offered, so the match with "Research"
    // ignores case.
    D dialog(nullptr, {6}, "research");
    ASSERT_TRUE(dialog.Create());
    PickComboRow(dialog.GetDlgItem(D::kTriggerId), row.kind);
    if (row.option1 >= 0) PickComboRow(dialog.GetDlgItem(D::kOption1Id), row.option1);
    if (row.option2 >= 0) PickComboRow(dialog.GetDlgItem(D::kOption2Id), row.option2);
    ClickItem(dialog, D::kApplyId);
    const std::vector<Sent> sent = SentOutputs();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].trigType, row.type);
    EXPECT_EQ(sent[0].trigProc, row.proc);
    EXPECT_EQ(sent[0].trigChan, row.chan);
    EXPECT_EQ(sent[0].trigValue, row.value);
  }
  // Without a "Research" cart there is no extension row.
  D plain(nullptr, {6}, "");
  ASSERT_TRUE(plain.Create());
  // Rows 0 to 5 remain. The extension comes last, as row 6, so leaving it out does not shift the
  // row numbers of the other kinds.
  EXPECT_EQ(qobject_cast<QComboBox*>(Item(plain, D::kTriggerId))->count(), 6);
}

TEST_F(PinwriterTest, ANewTriggerKindNeverKeepsTheOldChannelAndValue) {
  Chan(6).doutopts = 0x80000;
  Chan(6).douttrigType = 3;
  Chan(6).douttrigChan = 2;  // elec2
  Chan(6).douttrigVal = 254;
  Chan(6).monitorHigh = 12;
  Chan(6).monitorLow = 1;
  D dialog(nullptr, {6}, "");
  ASSERT_TRUE(dialog.Create());
  EXPECT_EQ(ComboText(dialog, D::kTriggerId), "Spike Unit");
  EXPECT_EQ(ComboText(dialog, D::kOption1Id), "elec2");
  EXPECT_EQ(ComboText(dialog, D::kOption2Id), "Any");
  EXPECT_EQ(ItemText(dialog, D::kPulseId), "12");
  ClickItem(dialog, D::kApplyId);  // untouched: sent back as stored
  // Draining here also makes sure that the check below sees the second request alone.
  EXPECT_EQ(SentOutputs(), (std::vector<Sent>{{6, 0x80000, 12u << 16 | 1u, 0, 3, 0, 2, 254}}));
  PickComboRow(dialog.GetDlgItem(D::kTriggerId), 1);  // "Digital Input Rising Edge", no bit chosen
  ClickItem(dialog, D::kApplyId);
  // Channel 2 and value 254 meant elec2 and any unit. Under the new kind they would name another
  // input, so the request falls back to channel 1 and value 0. The pulse length of 12 does not
  // depend on the kind and is kept.
  EXPECT_EQ(SentOutputs(), (std::vector<Sent>{{6, 0x80000, 12u << 16 | 1u, 0, 1, 0, 1, 0}}));
}

TEST_F(PinwriterTest, MonitoredUnitsAndSource) {
  Chan(6).doutopts = 0x1000000 | 0x20000000;  // unclassified and unit 5
  D dialog(nullptr, {6}, "");
  ASSERT_TRUE(dialog.Create());
  EXPECT_EQ(ComboText(dialog, D::kSourceId), "<none>");
  // The unit boxes have consecutive ids: unit n is kUnclassifiedId + n, and its option bit is
  // 0x1000000 << n. Unit 1 is 0x2000000 and unit 3 is 0x8000000; unit 5 was stored and must
  // survive.
  ClickTo(dialog, D::kUnclassifiedId + 1, BST_CHECKED);
  ClickTo(dialog, D::kUnclassifiedId + 3, BST_CHECKED);
  PickComboRow(dialog.GetDlgItem(D::kSourceId), 2);  // elec2
  ClickItem(dialog, IDOK);
  // The source travels as processor index and channel within it.
  EXPECT_EQ(SentOutputs(),
            (std::vector<Sent>{{6, 0x1000000 | 0x2000000 | 0x8000000 | 0x20000000, 2u << 16, 0, 0, 0, 0, 0}}));
}

TEST_F(PinwriterTest, ChannelsThatDisagreeOnTheModeAreSentBackUnchanged) {
  Timed(6, 10, 20, 5);
  Chan(7).doutopts = 0x4000000 | 0x20000;
  Chan(7).monitorHigh = 3;  // monitoring channel 3
  D dialog(nullptr, {6, 7}, "");
  ASSERT_TRUE(dialog.Create());
  // With one channel timed and the other monitoring there is no common mode: the list shows no
  // choice and GetMode gives -1.
  EXPECT_EQ(ComboText(dialog, D::kFunctionId), "");
  EXPECT_EQ(dialog.GetMode(), -1);
  ClickItem(dialog, IDOK);
  // OK still sends a request for each channel, with its own options, monitor field and offset, so
  // an unknown mode must not be written over either record.
  EXPECT_EQ(SentOutputs(), (std::vector<Sent>{{6, 0x40000, 10u << 16 | 20u, 5, 0, 0, 0, 0},
                                              {7, 0x4000000 | 0x20000, 3u << 16, 0, 0, 0, 0, 0}}));
}

TEST_F(PinwriterTest, ManyChannelsKeepTheirOwnSamplesAndUnitsUntilChanged) {
  Timed(6, 10, 20, 5);
  Timed(7, 30, 40, 5);
  D dialog(nullptr, {6, 7}, "");
  ASSERT_TRUE(dialog.Create());
  EXPECT_EQ(ComboText(dialog, D::kFunctionId), "Timed");
  // The high counts 10 and 30 differ, so the edit is blank; the shared offset of 5 is shown. On
  // Apply a blank edit means that each channel keeps its own count.
  EXPECT_EQ(ItemText(dialog, D::kHighId), "");
  EXPECT_EQ(ItemText(dialog, D::kOffsetId), "5");
  ClickItem(dialog, D::kApplyId);
  EXPECT_EQ(SentOutputs(), (std::vector<Sent>{{6, 0x40000, 10u << 16 | 20u, 5, 0, 0, 0, 0},
                                              {7, 0x40000, 30u << 16 | 40u, 5, 0, 0, 0, 0}}));
  // Monitoring: a unit box shared by some only is indeterminate and keeps each one's bit.
  Chan(6).doutopts = 0x2000000;
  Chan(7).doutopts = 0x2000000 | 0x4000000;
  D monitor(nullptr, {6, 7}, "");
  ASSERT_TRUE(monitor.Create());
  EXPECT_EQ(int(monitor.IsDlgButtonChecked(D::kUnclassifiedId + 1)), BST_CHECKED);
  EXPECT_EQ(int(monitor.IsDlgButtonChecked(D::kUnclassifiedId + 2)), BST_INDETERMINATE);
  // Unit 5 is set on neither channel, so this one click is the only change and has to reach both.
  // The first dialog is still open, but it is not touched.
  ClickTo(monitor, D::kUnclassifiedId + 5, BST_CHECKED);
  ClickItem(monitor, D::kApplyId);
  const std::vector<Sent> sent = SentOutputs();
  ASSERT_EQ(sent.size(), 2u);
  // Channel 6 gains unit 5 but not unit 2, and channel 7 keeps unit 2: the indeterminate box adds
  // and removes nothing.
  EXPECT_EQ(sent[0].options, 0x2000000u | 0x20000000u);
  EXPECT_EQ(sent[1].options, 0x2000000u | 0x4000000u | 0x20000000u);
}

// Channel 6 is on processor 1 and channel 11 on processor 2. The spike trigger then offers no
// channel at all: its list is empty and disabled.
TEST_F(PinwriterTest, SpikeTriggerOverSeveralProcessorsIsRefusedWithAWarning) {
  Chan(6).doutopts = 0x80000;
  Chan(11).doutopts = 0x80000;
  D dialog(nullptr, {6, 11}, "");
  ASSERT_TRUE(dialog.Create());
  PickComboRow(dialog.GetDlgItem(D::kTriggerId), 3);
  EXPECT_FALSE(Item(dialog, D::kOption1Id)->isEnabled());
  EXPECT_EQ(qobject_cast<QComboBox*>(Item(dialog, D::kOption1Id))->count(), 0);
  EXPECT_TRUE(Item(dialog, D::kWarningId)->isVisible());
  EXPECT_EQ(ItemText(dialog, D::kWarningId),
            "Selected channels span multiple processors.  Select channels from the same processor.");
  // A digital input edge is allowed for such a selection, so changing the kind has to take the
  // warning away again.
  PickComboRow(dialog.GetDlgItem(D::kTriggerId), 1);
  EXPECT_FALSE(Item(dialog, D::kWarningId)->isVisible());
}

TEST_F(PinwriterTest, ReportsReadTheDialogAgain) {
  Timed(6, 10, 20, 0);
  D dialog(nullptr, {6}, "");
  ASSERT_TRUE(dialog.Create());
  // The stored record has to change before the report is built, since ChanReport copies that
  // record.
  Chan(6).doutopts = 0x80000;
  Chan(6).douttrigType = 5;
  Send(ChanReport(6, qzTYPE_CHANINFO_DOUT_REPORT));
  // Nothing in the dialog is clicked here; the report alone turns it from timed to triggered.
  ASSERT_TRUE(TickUntil([&] { return ComboText(dialog, D::kFunctionId) == "Triggered"; }));
  EXPECT_EQ(ComboText(dialog, D::kTriggerId), "Recording Start");
  EXPECT_TRUE(Item(dialog, D::kPulseId)->isVisible());
}

}  // namespace pinwriter_test
}  // namespace optiform_test
