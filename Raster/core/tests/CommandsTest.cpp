// Starting the single-channel display, the properties dialog, the comment gate.
#include "Raster/core/ChannelCommands.h"
#include "Raster/core/tests/RasterTestKit.h"

#include <gtest/gtest.h>

namespace raster::testing {
namespace {

// Records what the commands ask, start and report, and gives the same prepared answer to every
// question, so a test can count the questions afterwards.
struct CommandLog : ICommandHost {
  bool AskYesNo(const std::string& text) override {
    questions.push_back(text);
    return answer;
  }
  void StartSingle(uint32_t c) override { started.push_back(c); }
  void ShowStatus(const std::string& text) override { status = text; }
  bool answer = false;
  std::vector<std::string> questions;
  std::vector<uint32_t> started;
  std::string status;
};

// Answering no still leaves the first five channels started, and answering yes once covers all the
// remaining ones.
TEST(RasterCommands, SixthStartAsksOnceAndNoStopsTheRest) {
  RasterFixture f;
  f.channels = FakeChannels(12);
  // Overwriting channels 1 to 8 with front-end channel 1 gives eight channels that can be started,
  // three more than pass without a question.
  for (uint32_t c = 1; c <= 8; ++c) f.channels.channels[c] = f.channels.channels[1];
  f.Restart();
  f.M().SelectAll();
  CommandLog log;
  OpenSelectedChannels(f.M(), f.channels, log, false);
  EXPECT_EQ(log.questions.size(), 1u);
  // rfind with position 0 tests only the beginning of the text. The last argument of
  // OpenSelectedChannels is false here and true below, where the question names the \"Single
  // Neural Channel\" program instead.
  EXPECT_EQ(log.questions[0].rfind("Opening more than five \"Neural Channel\" applications\n", 0), 0u);
  EXPECT_EQ(log.started, (std::vector<uint32_t>{1, 2, 3, 4, 5}));
  CommandLog yes;
  yes.answer = true;
  OpenSelectedChannels(f.M(), f.channels, yes, true);
  EXPECT_EQ(yes.questions.size(), 1u);
  EXPECT_NE(yes.questions[0].find("Single Neural Channel"), std::string::npos);
  EXPECT_EQ(yes.started.size(), 8u);  // digital and serial channels are never started
  EXPECT_EQ(yes.status, "Digital channels cannot be opened in Single Neural Channel.");
}

TEST(RasterCommands, MenuWithoutSelectionTakesTheLinesUnderThePointer) {
  RasterFixture f;
  CommandLog log;
  // Positions count from 0, so position 2 is channel 3. The fixture has nothing selected, which
  // makes the channels passed in the ones that are started.
  OpenSelectedChannels(f.M(), f.channels, log, true, ChannelsOfPositions(f.M(), {2}));
  EXPECT_EQ(log.started, std::vector<uint32_t>{3});
  EXPECT_TRUE(log.questions.empty());
}

// Positions 0 to 4 are analog, 5 is the per-bit digital channel and 6 the serial one. Analog
// channels get the automatic dialog only with the "Meridane" cart and a user interface other than
// "Manual"; a mix of types and an empty selection both end in Multiple.
TEST(RasterCommands, PropertiesDialogByChannelKinds) {
  RasterFixture f;
  struct Case {
    std::vector<int> positions;
    std::string cart, ui;
    PropertiesDialog dialog;
  };
  const Case cases[] = {
      {{0, 1}, "Meridane", "AcqGroup", PropertiesDialog::AnalogAuto},
      {{0}, "research", "AcqGroup", PropertiesDialog::AnalogManual},
      {{0}, "Meridane", "Manual", PropertiesDialog::AnalogManual},
      {{5}, "Meridane", "AcqGroup", PropertiesDialog::DigitalIn},
      {{6}, "Meridane", "AcqGroup", PropertiesDialog::Serial},
      {{0, 5}, "Meridane", "AcqGroup", PropertiesDialog::Multiple},
      {{}, "Meridane", "AcqGroup", PropertiesDialog::Multiple},
  };
  for (const Case& c : cases) {
    f.Restart();  // nothing selected
    // The first plain click replaces the selection and the Ctrl clicks extend it, so {0, 5}
    // selects channels 1 and 6 together.
    for (size_t i = 0; i < c.positions.size(); ++i)
      f.M().Click({c.positions[i]}, i == 0 ? ClickModifier::None : ClickModifier::Ctrl);
    EXPECT_EQ(ChooseProperties(f.M(), f.channels, c.cart, c.ui, {}).dialog, c.dialog) << c.positions.size();
  }
  EXPECT_STREQ(PropertiesMessage(PropertiesDialog::Multiple), "Cannot display properties for multiple channel types.");
  f.Restart();
  // With no selection after the restart, the line under the pointer decides: position 4 gives
  // channel 5.
  const auto under = ChooseProperties(f.M(), f.channels, "Meridane", "AcqGroup", ChannelsOfPositions(f.M(), {4}));
  EXPECT_EQ(under.channels, std::vector<int>{5});
}

// The other cart name is refused only with the value 1 here; 2 and a missing value leave the gate
// open. Keys arrive as key codes rather than characters, which is why 0x2E means Delete and not a
// full stop.
TEST(RasterCommands, CommentGateAndKeys) {
  EXPECT_TRUE(CommentGateOpen("Meridane", 0));
  EXPECT_FALSE(CommentGateOpen("Other", 1));
  EXPECT_TRUE(CommentGateOpen("Other", 2));
  EXPECT_TRUE(CommentGateOpen("Other", std::nullopt));
  EXPECT_EQ(CommentKeyText('A'), "A");
  EXPECT_EQ(CommentKeyText('7'), "7");
  EXPECT_EQ(CommentKeyText(0x2E), std::nullopt);  // Delete passes to the view's commands
}

}  // namespace
}  // namespace raster::testing

#include "Raster/core/ChooserEntries.h"

namespace raster::testing {
namespace {

// The eight entries are channels 1 to 7 and the comment line, as channel 8 has no input. Clearing
// shown and applying the entries takes just that line out of the order.
TEST(RasterChooser, SingleLineEntryMovedOutRemovesTheLine) {
  RasterFixture f;
  auto entries = MakeChooserEntries(f.M());
  ASSERT_EQ(entries.size(), 8u);
  EXPECT_EQ(entries[0], (ChooserEntry{"chan1", LineId(1, 0), true}));
  EXPECT_EQ(entries.back().text, "comment");
  entries[0].shown = false;
  ApplyChooserEntries(f.M(), entries);
  EXPECT_FALSE(f.M().IsDisplayed(LineId(1, 0)));
  EXPECT_EQ(f.M().Order().size(), 7u);
}

TEST(RasterChooser, SplitEntriesPerKind) {
  RasterFixture f;
  f.M().SetLineMode(false);
  auto entries = MakeChooserEntries(f.M());
  // Five analog channels of 7 kinds, the per-bit digital channel's 16, the serial
  // channel's one, the comment line's one.
  EXPECT_EQ(entries.size(), 5u * 7 + 16 + 1 + 1);
  // Entry 0 is kind 1, the unclassified spikes, so entry 1 is kind 2, which is unit 1. It starts
  // hidden because the fake instrument defines no units.
  EXPECT_EQ(entries[1].text, "chan1 Unit 1");
  EXPECT_FALSE(entries[1].shown);
  entries[1].shown = true;
  ApplyChooserEntries(f.M(), entries);
  EXPECT_TRUE(f.M().IsDisplayed(LineId(1, 2)));
  // The index keeps the list ascending: 6 belongs before 9, at index 2, and an empty list takes it
  // at 0.
  EXPECT_EQ(ChooserInsertIndex({1, 5, 9}, 6), 2u);
  EXPECT_EQ(ChooserInsertIndex({}, 6), 0u);
}

}  // namespace
}  // namespace raster::testing

#include "Raster/core/ScaleControls.h"

namespace raster::testing {
namespace {

TEST(RasterScaleControls, TextsEnablementAndNearestStep) {
  StepTable steps{};
  // The steps run from 100 to 1700, so index 16 is the last one and matches the value 1700
  // exactly.
  for (int i = 0; i < 17; ++i) steps[size_t(i)] = (i + 1) * 100;
  struct Case {
    ContinuousScale scale;
    std::string text;
    bool edit, slider;
    int position;
  };
  const Case cases[] = {
      {{0, 250}, "\xC2\xB1 250 uV", true, true, 1},  // 200 and 300 tie: the lower index
      {{1, 1700}, "\xC2\xB1 1700 uV", true, true, 16},
      {{2, 0}, "None", false, false, 0},
      {{3, -2}, "Multiple", true, true, 0},
      {{4, -2}, "Multiple", true, true, 0},
      {{5, 0}, "Mixed types", false, true, 0},
  };
  for (const Case& c : cases) {
    const ScaleControlsState s = ScaleControls(c.scale, steps, "uV");
    EXPECT_EQ(s.text, c.text) << c.scale.kind;
    EXPECT_EQ(s.editEnabled, c.edit) << c.scale.kind;
    EXPECT_EQ(s.sliderEnabled, c.slider) << c.scale.kind;
    EXPECT_EQ(s.sliderPosition, c.position) << c.scale.kind;
  }
  // Kind 1 must set frontEnd to false, not leave it unset: an empty optional does not compare
  // equal to false.
  EXPECT_EQ(ScaleControls({1, 5}, steps, "mV").frontEnd, false);
}

}  // namespace
}  // namespace raster::testing
