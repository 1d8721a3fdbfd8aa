// The analog output dialog: functions, monitoring, ranges and track state from the image;
// the scaling, option and waveform requests of Apply and OK byte for byte; the phase and
// sine editor, triggers, slots, and Load and Save through a waveform file.

#include "Optiform/CDlgAnalogOut.h"
#include "Optiform/tests/AnalogOutWorld.h"
#include "Optiform/wcf/WCFUtils.h"
#include "platform/ui/MessageBox.h"

#include <QToolButton>

#include <fstream>

namespace optiform_test {
namespace analog_out_test {

using A = CDlgAnalogOut;

// Exercises the analog output dialog from the stored records to the queued requests and back.
// Monitor and the waveform helpers put options and waveforms into the image, Open creates the
// dialog and empties the queue, and simulated input leads to Apply or OK, after which TakeRequests
// delivers what was sent by kind. Typed levels are cut towards zero when written in digital units
// and rounded away from zero when read, so a round trip gives the typed number again. Message and
// file dialogs are answered by responders that a test installs and TearDown removes.
class AnalogOutTest : public AnalogOutWorld {
 protected:
  void SetUp() override {
    AnalogOutWorld::SetUp();
    SetScaling(Chan(4).scalin, 8191, 8191, "uV");
    // The digital and analog ranges of channel 4 are now the same, so a value in uV is the same
    // number in digital units.
    Chan(4).scalin.digmin = -8191;
  }
  void TearDown() override {
    // The responders hold references to locals of a test, so they must not stay installed after it
    // ends.
    SetMessageBoxResponder({});
    SetFileDialogResponder({});
    AnalogOutWorld::TearDown();
  }
  // Outputs watch channel `source` (processor 1) with the option bits.
  void Monitor(uint32_t output, uint32_t options, uint16_t source) {
    // Replaces all option bits, so a test passes the whole set. The processor in monitorLow counts
    // from 0.
    Chan(output).aoutopts = options;
    Chan(output).monitorLow = 0;
    Chan(output).monitorHigh = source;
  }
  static bool Visible(CDialog& dialog, int id) { return W(dialog, id)->isVisible(); }
  static std::string FunctionText(CDialog& dialog) {
    auto* combo = qobject_cast<QComboBox*>(W(dialog, A::kFunctionId));
    return combo->currentIndex() < 0 ? "" : combo->currentText().toStdString();
  }
  static void PickText(CDialog& dialog, int id, const char* text) {
    const auto rows = Rows(dialog, id);
    const auto it = std::find(rows.begin(), rows.end(), text);
    ASSERT_NE(it, rows.end()) << text;
    Pick(dialog, id, int(it - rows.begin()));
  }
  static void Arrow(CDialog& dialog, int spinId, Qt::ArrowType arrow) {
    for (QToolButton* button : W(dialog, spinId)->findChildren<QToolButton*>())
      if (button->arrowType() == arrow) button->click();
  }
  // Enters phases (ms, mV) through the phase combo and the two edits.
  static void EnterPhases(CDialog& dialog, std::initializer_list<std::pair<int, int>> phases) {
    // The count goes first, because it creates the rows of the phase list. Each row then has to be
    // picked before its duration and amplitude are typed.
    Type(dialog, A::kPhaseCountId, std::to_string(phases.size()).c_str());
    int i = 0;
    for (const auto& [ms, mv] : phases) {
      Pick(dialog, A::kPhaseId, i++);
      Type(dialog, A::kDurationId, std::to_string(ms).c_str());
      Type(dialog, A::kAmplitudeId, std::to_string(mv).c_str());
    }
  }
  std::unique_ptr<A> Open(std::vector<int> channels, const char* cart = "Research") {
    auto dialog = std::make_unique<A>(nullptr, channels, cart);
    EXPECT_TRUE(dialog->Create());
    // Drops what was queued up to here, so a test sees only its own requests.
    TakeSent();
    return dialog;
  }
};

TEST_F(AnalogOutTest, MonitoringShowsItsSourceAndApplyResendsTheOptions) {
  Monitor(kOut1, 0x40, 4);
  auto dialog = Open({int(kOut1)});
  EXPECT_EQ(FunctionText(*dialog), "Monitor (Continuous)");
  EXPECT_EQ(Text(*dialog, A::kSourceId), "ainp1");
  EXPECT_EQ(Check(*dialog, A::kTrackId), BST_UNCHECKED);
  EXPECT_FALSE(dialog->IsWindowLarge());
  EXPECT_TRUE(Visible(*dialog, A::kInMinId));
  EXPECT_TRUE(Visible(*dialog, A::kSourceId));
  EXPECT_FALSE(Visible(*dialog, A::kTriggerId));
  EXPECT_FALSE(Visible(*dialog, A::kPreviewId));
  EXPECT_EQ(Text(*dialog, A::kOutRangeTextId), "-5000 to 5000");
  EXPECT_EQ(Text(*dialog, A::kInMaxId), "5000");  // the output's own scaling until a source is picked
  // Accepts a disabled edit as well as a read-only one; only an edit open for typing fails.
  EXPECT_FALSE(W(*dialog, A::kInMaxId)->isEnabled() && !qobject_cast<QLineEdit*>(W(*dialog, A::kInMaxId))->isReadOnly());

  Click(*dialog, A::kApplyId);
  const Sent sent = TakeRequests();
  EXPECT_EQ(sent.types, std::vector<uint16_t>{qzTYPE_CHANINFO_AOUT_SET});
  ASSERT_EQ(sent.options.size(), 1u);
  EXPECT_EQ(sent.options[0].aoutopts, 0x40u);
  EXPECT_EQ(sent.options[0].monitorHigh, 4);
  EXPECT_EQ(sent.options[0].monitorLow, 0);
}

// With a different function on each output there is no common one to write, so OK leaves both as
// they are and Load is disabled.
TEST_F(AnalogOutTest, ChannelsThatDifferShowNoFunctionAndOkSendsNothing) {
  Monitor(kOut1, 0x40, 4);
  Monitor(kOut2, 0x80 | 0x4, 4);
  auto dialog = Open({int(kOut1), int(kOut2)});
  EXPECT_EQ(Check(*dialog, A::kTrackId), BST_INDETERMINATE);
  EXPECT_EQ(FunctionText(*dialog), "");
  EXPECT_FALSE(dialog->IsWindowLarge());
  EXPECT_FALSE(W(*dialog, A::kLoadId)->isEnabled());
  Click(*dialog, IDOK);
  EXPECT_TRUE(TakeSent().empty());
}

// Changing to spike monitoring clears 0x200 and 0x400, sets 0x80 and keeps the tracking bit 0x4.
// The output takes a range of 300 uV from the source, not its full 8191, for the digital and the
// analog limits.
TEST_F(AnalogOutTest, MonitoringSpikesScalesTheOutputFromTheSource) {
  Monitor(kOut1, 0x200 | 0x400 | 0x4, 0);
  auto dialog = Open({int(kOut1)});
  PickText(*dialog, A::kFunctionId, "Monitor (Spike)");
  PickText(*dialog, A::kSourceId, "ainp1");
  EXPECT_EQ(Text(*dialog, A::kInMinId), "-300");
  EXPECT_EQ(Text(*dialog, A::kInMaxId), "300");
  EXPECT_EQ(Text(*dialog, A::kInUnitId), "uV");
  Click(*dialog, IDOK);
  const Sent sent = TakeRequests();
  EXPECT_EQ(sent.types, (std::vector<uint16_t>{qzTYPE_CHANINFO_SCALING_SET, qzTYPE_CHANINFO_AOUT_SET}));
  ASSERT_EQ(sent.scalings.size(), 1u);
  const qzSCALING& s = sent.scalings[0].scalout;
  EXPECT_EQ(s.digmin, -300);
  EXPECT_EQ(s.digmax, 300);
  EXPECT_EQ(s.anamin, -300);
  EXPECT_EQ(s.anamax, 300);
  EXPECT_STREQ(s.anaunit, "uV");
  EXPECT_EQ(sent.options[0].aoutopts, 0x80u | 0x4u);
  EXPECT_EQ(sent.options[0].monitorHigh, 4);
}

TEST_F(AnalogOutTest, ASourceWithoutDigitalRangeSendsNoScaling) {
  // A digital maximum of 0 gives no factor to convert with, so the input range stays empty and the
  // options go out without a scaling.
  Chan(3).scalin.digmax = 0;
  Monitor(kOut1, 0, 0);
  auto dialog = Open({int(kOut1)});
  PickText(*dialog, A::kFunctionId, "Monitor (Continuous)");
  PickText(*dialog, A::kSourceId, "elec3");
  EXPECT_EQ(Text(*dialog, A::kInMaxId), "");
  Click(*dialog, A::kApplyId);
  EXPECT_EQ(TakeRequests().types, std::vector<uint16_t>{qzTYPE_CHANINFO_AOUT_SET});
}

// Tracking is not a function, so 0x4 survives while 0x200, the monitored channel and the trigger
// channel are cleared and the output's analog maximum becomes 0.
TEST_F(AnalogOutTest, DisablingClearsEveryFunctionAndSendsNoWaveform) {
  Monitor(kOut1, 0x200 | 0x4, 3);
  SetPhases(StoreWaveform(kOut1, 0, qzWAVEMODE_PHASES), {{30, 100}});
  auto dialog = Open({int(kOut1)});
  EXPECT_EQ(FunctionText(*dialog), "Custom Waveform");
  EXPECT_TRUE(dialog->IsWindowLarge());
  PickText(*dialog, A::kFunctionId, "<disabled>");
  EXPECT_FALSE(dialog->IsWindowLarge());
  Click(*dialog, A::kApplyId);
  const Sent sent = TakeRequests();
  EXPECT_EQ(sent.types, (std::vector<uint16_t>{qzTYPE_CHANINFO_SCALING_SET, qzTYPE_CHANINFO_AOUT_SET}));
  EXPECT_EQ(sent.scalings[0].scalout.anamax, 0);
  EXPECT_EQ(sent.options[0].aoutopts, 0x4u);
  EXPECT_EQ(sent.options[0].monitorHigh, 0);
  EXPECT_EQ(sent.options[0].douttrigChan, 0);
}

// The cart type is compared without regard to case, and several instruments hide the extension
// even on a research cart. The function list and the trigger list gain their extra row together.
TEST_F(AnalogOutTest, TheExtensionRowsFollowCartTypeAndInstruments) {
  struct Row {
    const char* cart;
    uint32_t multi;
    bool extension;
  };
  for (const Row& row : {Row{"research", 0, true}, Row{"Research", 1, false}, Row{"Clinical", 0, false}}) {
    SCOPED_TRACE(row.cart);
    status->multiInstrument = row.multi;
    auto dialog = Open({int(kOut1)}, row.cart);
    const auto functions = Rows(*dialog, A::kFunctionId);
    EXPECT_EQ(std::count(functions.begin(), functions.end(), "Extension"), row.extension ? 1 : 0);
    EXPECT_EQ(Rows(*dialog, A::kTriggerId).size(), row.extension ? 7u : 6u);
  }
}

// At 30 samples per millisecond and 32767 digital steps for 5000 mV, 1 and 2 ms become 30 and 60
// samples, and 100 mV becomes 655.34, sent as 655. In the same way -50 mV gives -327 and the
// offset of 10 mV gives 65. The cycle of 1 + 2 + 1 = 4 ms is 250 Hz.
TEST_F(AnalogOutTest, ACustomWaveformBecomesSamplesAndDigitalUnits) {
  auto dialog = Open({int(kOut1)});
  PickText(*dialog, A::kFunctionId, "Custom Waveform");
  EXPECT_TRUE(dialog->IsWindowLarge());
  EXPECT_TRUE(Visible(*dialog, A::kPreviewId));
  EnterPhases(*dialog, {{1, 100}, {2, -50}, {1, 0}});
  Type(*dialog, A::kOffsetId, "10");
  EXPECT_EQ(Text(*dialog, A::kCycleLengthId), "4.0");
  EXPECT_EQ(Text(*dialog, A::kFrequencyId), "250.00");
  EXPECT_EQ(Rows(*dialog, A::kPhaseId), (std::vector<std::string>{"No. 1", "No. 2", "No. 3"}));
  Click(*dialog, A::kApplyId);
  const Sent sent = TakeRequests();
  EXPECT_EQ(sent.types, (std::vector<uint16_t>{qzTYPE_CHANINFO_SCALING_SET, qzTYPE_AOUT_WAVEFORM_SET,
                                               qzTYPE_CHANINFO_AOUT_SET}));
  EXPECT_STREQ(sent.scalings[0].scalout.anaunit, "mV");
  ASSERT_EQ(sent.waveforms.size(), 1u);
  qzPKT_AOUT_WAVEFORM expected{};
  expected.header.chid = qzCHID_CONFIG;
  expected.header.type = qzTYPE_AOUT_WAVEFORM_SET;
  expected.header.dlen = 252;
  expected.chan = 6;
  expected.mode = qzWAVEMODE_PHASES;
  expected.active = 1;
  expected.wave.offset = 65;
  SetPhases(expected, {{30, 655}, {60, -327}, {30, 0}});
  qzPKT_AOUT_WAVEFORM got = sent.waveforms[0];
  // The time stamp cannot be foreseen, so it is taken out. Everything else, with the unused phases
  // at zero, has to match.
  got.header.time = 0;
  EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0);
  EXPECT_EQ(sent.options[0].aoutopts, 0x200u);
}

TEST_F(AnalogOutTest, TheSliderSetsTheOffset) {
  auto dialog = Open({int(kOut1)});
  PickText(*dialog, A::kFunctionId, "Custom Waveform");
  auto* slider = dynamic_cast<CScopeSlider*>(dialog->GetDlgItem(A::kSliderId));
  ASSERT_NE(slider, nullptr);
  const int span = slider->m_nRangeMax - slider->m_nRangeMin;
  ASSERT_GT(span, 0);
  // Three quarters of the way up.
  DragMarker(*slider, slider->m_nRangeMax - span * 3 / 4);
  // The place counted from the bottom maps to -5000 through 5000, so three quarters give about
  // 2500. The integer span * 3 / 4 is the same as in the drag above, so both sides round alike.
  const int expected = int(2.0f * 5000 * float(span * 3 / 4) / float(span) - 5000);
  EXPECT_TRUE(PumpUntil([&] { return Text(*dialog, A::kOffsetId) == std::to_string(expected); }))
      << Text(*dialog, A::kOffsetId) << " " << expected;
  dialog->SendMessage(CScopeSlider::kMarkerMessage, 2, 0);  // other markers are not the offset's
  EXPECT_EQ(Text(*dialog, A::kOffsetId), std::to_string(expected));
}

TEST_F(AnalogOutTest, ASineWaveform) {
  auto dialog = Open({int(kOut1)});
  PickText(*dialog, A::kFunctionId, "Sine Waveform");
  EXPECT_FALSE(dialog->IsWindowLarge());
  EXPECT_TRUE(Visible(*dialog, A::kSineAmplitudeId));
  Type(*dialog, A::kSineAmplitudeId, "1000");
  Type(*dialog, A::kSineFrequencyId, "25");
  Type(*dialog, A::kSineOffsetId, "-200");
  Type(*dialog, A::kSineRepeatsId, "3");
  Click(*dialog, A::kApplyId);
  const Sent sent = TakeRequests();
  ASSERT_EQ(sent.waveforms.size(), 1u);
  const qzPKT_AOUT_WAVEFORM& w = sent.waveforms[0];
  EXPECT_EQ(w.mode, qzWAVEMODE_SINE);
  // 1000 mV x 32767 / 5000 is 6553.4, and the offset of -200 mV is -1310.68; both lose their
  // fraction.
  EXPECT_EQ(w.wave.sine.amplitude, 6553);
  EXPECT_EQ(w.wave.sine.frequency, 25);
  EXPECT_EQ(w.wave.offset, -1310);
  EXPECT_EQ(w.repeats, 3u);
  EXPECT_EQ(w.wave.parameters.phases, 0);
}

// Two phases of 0 ms make a cycle of 0, which has no frequency. Typing 5 changes the phase picked
// last, and one phase with a duration is enough to enable both buttons again.
TEST_F(AnalogOutTest, AZeroCycleOrAMissingPhysicalScalingDisablesOkAndApply) {
  auto dialog = Open({int(kOut1)});
  PickText(*dialog, A::kFunctionId, "Custom Waveform");
  EnterPhases(*dialog, {{0, 10}, {0, 20}});
  EXPECT_FALSE(W(*dialog, IDOK)->isEnabled());
  EXPECT_FALSE(W(*dialog, A::kApplyId)->isEnabled());
  EXPECT_EQ(Text(*dialog, A::kFrequencyId), "N/A");
  Type(*dialog, A::kDurationId, "5");
  EXPECT_TRUE(W(*dialog, IDOK)->isEnabled());
  EXPECT_TRUE(W(*dialog, A::kApplyId)->isEnabled());

  // Without a physical range millivolts cannot be converted to levels, so a waveform is blocked;
  // monitoring stays possible.
  SetScaling(Chan(kOut2).physcalout, 0, 0, "mV");
  auto unscaled = Open({int(kOut2)});
  PickText(*unscaled, A::kFunctionId, "Sine Waveform");
  EXPECT_FALSE(W(*unscaled, A::kApplyId)->isEnabled());
  PickText(*unscaled, A::kFunctionId, "Monitor (Continuous)");
  EXPECT_TRUE(W(*unscaled, A::kApplyId)->isEnabled());
}

TEST_F(AnalogOutTest, SpikeAndRegionTriggers) {
  auto far = Open({int(kFarOut)});
  PickText(*far, A::kFunctionId, "Custom Waveform");
  PickText(*far, A::kTriggerId, "Spike Unit");
  EXPECT_TRUE(Visible(*far, A::kSpikeChanId));
  EXPECT_EQ(Rows(*far, A::kSpikeChanId), (std::vector<std::string>{"far1", "far2"}));
  PickText(*far, A::kSpikeChanId, "far2");
  PickText(*far, A::kUnitId, "Any");
  Click(*far, A::kApplyId);
  Sent sent = TakeRequests();
  ASSERT_EQ(sent.waveforms.size(), 1u);
  // Processors count from 0 here, so 1 is the second. The options below repeat the trigger's
  // processor and channel.
  EXPECT_EQ(sent.waveforms[0].header.instrument, 1);
  EXPECT_EQ(sent.waveforms[0].chan, 3);
  EXPECT_EQ(sent.waveforms[0].trigType, qzWAVETRIG_SPIKEUNIT);
  EXPECT_EQ(sent.waveforms[0].trigProc, 1);
  EXPECT_EQ(sent.waveforms[0].trigChan, 2);
  EXPECT_EQ(sent.waveforms[0].trigValue, 254);
  // A waveform that waits for a spike is sent inactive, while the custom waveform without a
  // trigger goes out with active at 1.
  EXPECT_EQ(sent.waveforms[0].active, 0);
  EXPECT_EQ(sent.options[0].douttrigProc, 1);
  EXPECT_EQ(sent.options[0].douttrigChan, 2);

  auto dialog = Open({int(kOut1)});
  PickText(*dialog, A::kFunctionId, "Custom Waveform");
  PickText(*dialog, A::kTriggerId, "Kinetra ROI");
  PickText(*dialog, A::kRegionId, "ROI3");
  PickText(*dialog, A::kEventId, "Exit");
  Click(*dialog, A::kApplyId);
  sent = TakeRequests();
  ASSERT_EQ(sent.waveforms.size(), 1u);
  // One number carries region and event: ROI3 with Exit is 515, and the read-back below has to
  // split 515 into the same two rows.
  EXPECT_EQ(sent.waveforms[0].trigValue, 515);
  EXPECT_EQ(sent.waveforms[0].trigChan, 0);

  // Read back from the image: the same rows.
  Monitor(kOut2, 0x200, 0);
  qzPKT_AOUT_WAVEFORM& stored = StoreWaveform(kOut2, 0, qzWAVEMODE_PHASES);
  SetPhases(stored, {{30, 0}});
  stored.trigType = qzWAVETRIG_ROI;
  stored.trigValue = 515;
  auto readBack = Open({int(kOut2)});
  EXPECT_EQ(Text(*readBack, A::kTriggerId), "Kinetra ROI");
  EXPECT_EQ(Text(*readBack, A::kRegionId), "ROI3");
  EXPECT_EQ(Text(*readBack, A::kEventId), "Exit");
}

// Level 655 is 99.95 mV and shows as 100, -327 is -49.9 mV and shows as -50, and the offset of 65
// is 9.92 mV and shows as 10.
TEST_F(AnalogOutTest, ReadBackRoundsAwayFromZeroAndCutsThePhaseList) {
  Monitor(kOut1, 0x200, 0);
  qzPKT_AOUT_WAVEFORM& stored = StoreWaveform(kOut1, 0, qzWAVEMODE_PHASES);
  SetPhases(stored, {{30, 655}, {61, -327}});
  stored.wave.offset = 65;
  auto dialog = Open({int(kOut1)});
  EXPECT_EQ(Text(*dialog, A::kPhaseCountId), "2");
  EXPECT_EQ(Text(*dialog, A::kOffsetId), "10");
  EXPECT_EQ(Text(*dialog, A::kAmplitudeId), "100");
  EXPECT_EQ(Text(*dialog, A::kDurationId), "1");
  Pick(*dialog, A::kPhaseId, 1);
  EXPECT_EQ(Text(*dialog, A::kAmplitudeId), "-50");
  EXPECT_EQ(Text(*dialog, A::kDurationId), "3");  // 61 samples: 2.03 ms away from zero

  // A stored count beyond the 246 phases the dialog offers is cut to 246, here when a report makes
  // it read the waveform again.
  stored.wave.parameters.phases = 300;
  Send(ChanReport(kOut1, qzTYPE_CHANINFO_AOUT_REPORT));
  ASSERT_TRUE(TickUntil([&] { return Text(*dialog, A::kPhaseCountId) == "246"; }));
}

// Typing and arrows meet the same limits, and the arrows stop there instead of wrapping as the
// slot does. The phase list is refilled to match the count.
TEST_F(AnalogOutTest, ThePhaseCountStaysWithinOneTo246) {
  auto dialog = Open({int(kOut1)});
  PickText(*dialog, A::kFunctionId, "Custom Waveform");
  Type(*dialog, A::kPhaseCountId, "300");
  EXPECT_EQ(Text(*dialog, A::kPhaseCountId), "246");
  EXPECT_EQ(Rows(*dialog, A::kPhaseId).size(), 246u);
  Arrow(*dialog, A::kPhaseCountSpinId, Qt::UpArrow);
  EXPECT_EQ(Text(*dialog, A::kPhaseCountId), "246");
  Type(*dialog, A::kPhaseCountId, "1");
  Arrow(*dialog, A::kPhaseCountSpinId, Qt::DownArrow);
  EXPECT_EQ(Text(*dialog, A::kPhaseCountId), "1");
  Arrow(*dialog, A::kPhaseCountSpinId, Qt::UpArrow);
  EXPECT_EQ(Text(*dialog, A::kPhaseCountId), "2");
  EXPECT_EQ(Rows(*dialog, A::kPhaseId).size(), 2u);
}

// Slots are shown from 1 but stored from 0, so slot 5 holds the waveform stored under 4. Down from
// 1 leads to 5, and up from 5 to 1.
TEST_F(AnalogOutTest, TheSlotWrapsAndAsksBeforeDiscardingEdits) {
  Monitor(kOut1, 0x200, 0);
  SetPhases(StoreWaveform(kOut1, 4, qzWAVEMODE_PHASES), {{90, 0}, {30, 0}, {30, 0}});
  auto dialog = Open({int(kOut1)});
  Arrow(*dialog, A::kSlotSpinId, Qt::DownArrow);
  EXPECT_EQ(Text(*dialog, A::kSlotId), "5");
  EXPECT_EQ(Text(*dialog, A::kPhaseCountId), "3");
  EXPECT_EQ(Text(*dialog, A::kDurationId), "3");
  Arrow(*dialog, A::kSlotSpinId, Qt::UpArrow);
  EXPECT_EQ(Text(*dialog, A::kSlotId), "1");

  std::vector<MessageBoxRequest> asked;
  int answer = IDCANCEL;
  SetMessageBoxResponder([&](const MessageBoxRequest& request) {
    asked.push_back(request);
    return answer;
  });
  Type(*dialog, A::kAmplitudeId, "20");
  Arrow(*dialog, A::kSlotSpinId, Qt::UpArrow);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].caption, "Discard changes");
  // Cancel keeps the slot and the typed 20. OK, given further down, drops the edit and shows slot
  // 2, where the amplitude is 0.
  EXPECT_EQ(Text(*dialog, A::kSlotId), "1");
  EXPECT_EQ(Text(*dialog, A::kAmplitudeId), "20");
  answer = IDOK;
  Arrow(*dialog, A::kSlotSpinId, Qt::UpArrow);
  EXPECT_EQ(Text(*dialog, A::kSlotId), "2");
  EXPECT_EQ(Text(*dialog, A::kAmplitudeId), "0");
}

// Both outputs share the trigger type but not the channel. Nobody picks a channel, so Apply has to
// send each output its own, 3 and 5, and not one value for both.
TEST_F(AnalogOutTest, UndecidedTriggerFieldsKeepEachChannelsOwn) {
  for (uint32_t output : {kOut1, kOut2}) {
    Monitor(output, 0x200, 0);
    qzPKT_AOUT_WAVEFORM& w = StoreWaveform(output, 0, qzWAVEMODE_PHASES);
    SetPhases(w, {{30, 0}});
    w.trigType = qzWAVETRIG_DINP_RISING;
    w.trigChan = output == kOut1 ? 3 : 5;
  }
  auto dialog = Open({int(kOut1), int(kOut2)});
  EXPECT_EQ(FunctionText(*dialog), "Custom Waveform");
  Click(*dialog, A::kApplyId);
  const Sent sent = TakeRequests();
  ASSERT_EQ(sent.waveforms.size(), 2u);
  EXPECT_EQ(sent.waveforms[0].trigChan, 3);
  EXPECT_EQ(sent.waveforms[1].trigChan, 5);
  EXPECT_EQ(sent.waveforms[0].trigType, qzWAVETRIG_DINP_RISING);
}

// The second output is not in the dialog, so its scaling report must change nothing. As there is
// no visible change to wait for, the probe counts the reports. Only the report for the first
// output brings the new 2500.
TEST_F(AnalogOutTest, ScalingReportsOfListedChannelsRefreshTheRanges) {
  auto dialog = Open({int(kOut1)});
  ReportProbe probe;
  ASSERT_TRUE(probe.Create());
  SetScaling(Chan(kOut2).physcalout, 32767, 2500, "mV");
  Report(kOut2, qzTYPE_CHANINFO_LABEL_REPORT, [&] { return probe.reports == 1; });
  Report(kOut2, qzTYPE_CHANINFO_SCALING_REPORT, [&] { return probe.reports == 2; });
  EXPECT_EQ(Text(*dialog, A::kOutMaxId), "5000");
  SetScaling(Chan(kOut1).physcalout, 32767, 2500, "mV");
  Report(kOut1, qzTYPE_CHANINFO_SCALING_REPORT, [&] { return Text(*dialog, A::kOutMaxId) == "2500"; });
  EXPECT_EQ(Text(*dialog, A::kOutRangeTextId), "-2500 to 2500");
  // The new maximum converts levels: 1000 mV is now 13106.
  PickText(*dialog, A::kFunctionId, "Sine Waveform");
  Type(*dialog, A::kSineAmplitudeId, "1000");
  Click(*dialog, A::kApplyId);
  const Sent sent = TakeRequests();
  ASSERT_EQ(sent.waveforms.size(), 1u);
  // 1000 x 32767 / 2500 is 13106.8, cut to 13106; the old maximum of 5000 would have given 6553.
  EXPECT_EQ(sent.waveforms[0].wave.sine.amplitude, 13106);
}

TEST_F(AnalogOutTest, LoadAndSaveGoThroughAWaveformFile) {
  Monitor(kOut1, 0x200, 0);
  SetPhases(StoreWaveform(kOut1, 2, qzWAVEMODE_PHASES), {{30, 655}});
  const std::string path = instance->environment().folder() + "/saved.wcf";
  std::vector<FileDialogRequest> files;
  SetFileDialogResponder([&](const FileDialogRequest& request) -> std::optional<std::string> {
    files.push_back(request);
    return path;
  });
  std::vector<std::string> messages;
  SetMessageBoxResponder([&](const MessageBoxRequest& request) {
    messages.push_back(request.text);
    return IDOK;
  });
  auto dialog = Open({int(kOut1)});
  Click(*dialog, A::kSaveId);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_FALSE(files[0].open);
  EXPECT_EQ(files[0].defaultExtension, "wcf");
  EXPECT_EQ(files[0].filter, "Waveform Configuration File (*.wcf)|*.wcf||");
  EXPECT_TRUE(messages.empty());

  auto other = Open({int(kOut2)});
  Click(*other, A::kLoadId);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_TRUE(files[1].open);
  // Load sends at once, without Apply, and to the loading dialog's own output, channel 7, not the
  // one that saved. The slot comes from the file: saved under 2, it is written to 2.
  const Sent sent = TakeRequests();
  EXPECT_EQ(sent.types, (std::vector<uint16_t>{qzTYPE_AOUT_WAVEFORM_SET, qzTYPE_CHANINFO_AOUT_SET}));
  EXPECT_EQ(sent.waveforms[0].chan, 7);
  EXPECT_EQ(sent.waveforms[0].trigNum, 2);
  EXPECT_EQ(Rows(*other, A::kTriggerId).size(), 7u);  // refilled, not added twice
  EXPECT_TRUE(messages.empty());

  // The temporary stream closes at the end of the statement, so the file is complete before Load
  // reads it. Its one waveform element is empty, which counts as no waveform, and nothing is sent.
  std::ofstream(path) << "<WCF Version=\"1\"><Waveforms><Waveform/></Waveforms></WCF>";
  Click(*other, A::kLoadId);
  EXPECT_EQ(messages, std::vector<std::string>{"The file holds no waveforms."});
  EXPECT_TRUE(TakeSent().empty());
}

}  // namespace analog_out_test
}  // namespace optiform_test
