// The unit lists' selection packets both ways over a numbering of two instruments of 128
// channels, the caret rule, the sort order and comparisons, and the keyboard timer.

#include "ListenerView/core/UnitListRules.h"
#include "ListenerView/core/UnitSelection.h"
#include "instlib/qzPacket.h"

#include <gtest/gtest.h>

#include <array>

namespace listener {
namespace {

// Instruments of 128 channels each, system channels numbered across all of them.
struct FakeNumbering : IChannelNumbering {
  // Tests switch these to stop an instrument while its channel count stays as it is.
  std::array<bool, 3> running{true, true, false};
  bool IsRunning(uint32_t i) const override { return i >= 1 && i <= 3 && running[i - 1]; }
  uint32_t ChannelCount(uint32_t i) const override { return i >= 1 && i <= 2 ? 128 : 0; }
  // Channel 130 gives 129 / 128 + 1 = 2 here and 129 % 128 + 1 = 2 in LocalOf: the second channel
  // of the second instrument.
  uint32_t InstrumentOf(uint32_t c) const override { return c >= 1 && c <= 256 ? (c - 1) / 128 + 1 : 0; }
  uint32_t LocalOf(uint32_t c) const override { return c >= 1 && c <= 256 ? (c - 1) % 128 + 1 : 0; }
};

TEST(UnitSelectionPackets, OnePacketPerRunningInstrumentWithUnitMasksAndTheLocalFocus) {
  FakeNumbering numbering;
  const std::vector<UnitRow> rows{{3, 0, true}, {3, 2, true}, {5, 1, false}, {130, 1, true}};
  auto packets = BuildUnitSelectionPackets(rows, 130, numbering);
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_EQ(packets[0].header.type, qzTYPE_CHAN_SELECTION);
  // The header counts instruments from 0, the numbering from 1.
  EXPECT_EQ(packets[0].header.instrument, 0);
  // The length is in 32-bit words: one for the focus, then 128 flag words of two bytes rounded up,
  // (256 + 3) / 4 = 64, so 65 in all.
  EXPECT_EQ(packets[0].header.dlen, 1 + (2 * 128 + 3) / 4);
  EXPECT_EQ(packets[0].focus, 0u) << "the clicked channel belongs to the second instrument";
  // Channel 3 uses word 2, its local number less one. Its selected units 0 and 2 set bits 0 and 2,
  // which makes 5.
  EXPECT_EQ(packets[0].selected[2], 0x0005);
  // The row of channel 5 is in the list but not selected, so it sets no bit.
  EXPECT_EQ(packets[0].selected[4], 0);
  EXPECT_EQ(packets[1].header.instrument, 1);
  EXPECT_EQ(packets[1].focus, 2u);
  EXPECT_EQ(packets[1].selected[1], 0x0002) << "channel 130 is flag word 1 of the second instrument";

  numbering.running = {false, true, false};  // a present instrument that is not running shifts nothing
  packets = BuildUnitSelectionPackets(rows, 0, numbering);
  // The rows of channel 3 belong to the stopped instrument and get no packet, while channel 130
  // still lands in word 1.
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0].focus, 0u);
  EXPECT_EQ(packets[0].selected[1], 0x0002);
}

// Builds a packet as if it had arrived. The instrument is given as the header counts it, from 0,
// and the initializer wants it from 1, hence the + 1. Each flag pair is a word index (local
// channel less one) and its unit mask. The length covers 128 channels; tests shorten it
// afterwards.
qzPKT_CHAN_SELECTION Received(uint8_t instrument, uint32_t focus, std::initializer_list<std::pair<int, uint16_t>> flags,
                              uint16_t type = qzTYPE_CHAN_SELECTION_REPORT) {
  qzPKT_CHAN_SELECTION packet;
  qzInitChanSelectionPacket(&packet, instrument + 1u, focus);
  packet.header.type = type;
  packet.header.dlen = 1 + (2 * 128 + 3) / 4;
  for (auto [index, word] : flags) packet.selected[index] = word;
  return packet;
}

TEST(UnitSelectionMirror, FlagWordsSelectTheirUnitsOfTheirInstrumentOnly) {
  FakeNumbering numbering;
  const std::vector<UnitRow> rows{{3, 0}, {3, 1}, {3, 5}, {4, 1}, {4, 2}, {131, 1}};
  const auto packet = Received(0, 0, {{2, 0xFFFF}, {3, 0x0002}});
  const SelectionMirror mirror = MirrorUnitSelection(&packet, sizeof packet, rows, numbering);
  ASSERT_EQ(mirror.changes.size(), 5u) << "the row of the second instrument is not touched";
  // Word 2 has all its bits set and selects units 0, 1 and 5 of channel 3; word 3 is 0x0002 and
  // selects unit 1 of channel 4 but not unit 2.
  const bool expected[] = {true, true, true, true, false};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(mirror.changes[i].row, int(i));
    EXPECT_EQ(mirror.changes[i].selected, expected[i]) << i;
  }
  EXPECT_EQ(mirror.focusRow, -1);
}

TEST(UnitSelectionMirror, TheFocusGoesToARowOfTheFocusedChannel) {
  FakeNumbering numbering;
  const std::vector<UnitRow> rows{{3, 1}, {3, 2}, {4, 1}, {3, 3}};
  // Only rows of the focused channel met: the first keeps the focus.
  auto packet = Received(0, 3, {{2, 0x0006}});
  // Mask 0x0006 selects units 1 and 2, rows 0 and 1; rows 2 and 3 stay unselected.
  EXPECT_EQ(MirrorUnitSelection(&packet, sizeof packet, rows, numbering).focusRow, 0);
  // Once a row of another channel was met, the last row of the focused channel wins.
  packet = Received(0, 3, {{2, 0x000E}, {3, 0x0002}});
  // Now all four rows are selected. Row 2, of channel 4, stands between the rows of channel 3, so
  // the focus ends on row 3 instead of row 0.
  EXPECT_EQ(MirrorUnitSelection(&packet, sizeof packet, rows, numbering).focusRow, 3);
  // A focused channel with no selected row gives no focus.
  packet = Received(0, 5, {{2, 0x0002}});
  EXPECT_EQ(MirrorUnitSelection(&packet, sizeof packet, rows, numbering).focusRow, -1);
}

TEST(UnitSelectionMirror, PacketsOfNoRunningInstrumentOrCutShortAreReadSafely) {
  FakeNumbering numbering;
  const std::vector<UnitRow> rows{{3, 1}, {200, 1}, {250, 1}};
  auto packet = Received(2, 0, {{2, 0xFFFF}});  // the third instrument is not running
  EXPECT_TRUE(MirrorUnitSelection(&packet, sizeof packet, rows, numbering).changes.empty());
  packet.header.instrument = 7;  // no such instrument
  EXPECT_TRUE(MirrorUnitSelection(&packet, sizeof packet, rows, numbering).changes.empty());
  EXPECT_TRUE(MirrorUnitSelection(&packet, 10, rows, numbering).changes.empty());

  // The sender shortened the payload to 10 flag words: later words count as 0.
  packet = Received(1, 0, {{71, 0xFFFF}, {121, 0xFFFF}});
  // One focus word and five words of two flags each leave flag words 0 to 9. Channels 200 and 250
  // are local 72 and 122 and use words 71 and 121, both past that end.
  packet.header.dlen = 1 + 5;
  SelectionMirror mirror = MirrorUnitSelection(&packet, sizeof packet, rows, numbering);
  ASSERT_EQ(mirror.changes.size(), 2u);
  EXPECT_FALSE(mirror.changes[0].selected);
  EXPECT_FALSE(mirror.changes[1].selected);
  // Fewer bytes arrived than the length says.
  packet.header.dlen = 1 + 64;
  // The length now covers 128 flag words, but the bytes hold only the header, the focus and words
  // 0 to 99, so the byte count is the limit that decides.
  mirror = MirrorUnitSelection(&packet, qzPKT_HEADER_SIZE + 4 + 2 * 100, rows, numbering);
  EXPECT_TRUE(mirror.changes[0].selected) << "word 71 arrived";
  EXPECT_FALSE(mirror.changes[1].selected) << "word 121 did not";
}

TEST(UnitListRules, StatusTextCaretSortAndComparisons) {
  EXPECT_EQ(SelectedUnitsText(0), "");
  EXPECT_EQ(SelectedUnitsText(1), "1 Selected Unit");
  EXPECT_EQ(SelectedUnitsText(3), "3 Selected Units");

  EXPECT_EQ(CaretRow(-1, -1, 2), -1);
  EXPECT_EQ(CaretRow(2, 5, 2), 5) << "grown downwards from the anchor";
  EXPECT_EQ(CaretRow(2, 5, 5), 2);
  // An anchor of -1 matches neither end, so the first selected row is taken.
  EXPECT_EQ(CaretRow(2, 5, -1), 2);

  SortOrder order{7};
  order.Click(4);
  EXPECT_EQ(order.direction, 1);
  order.Click(4);
  EXPECT_EQ(order.direction, -1);
  // A click on another column starts again at 1, although the direction was -1; only a second
  // click on the same column turns it round.
  order.Click(6);
  EXPECT_EQ(order.column, 6);
  EXPECT_EQ(order.direction, 1);

  // Subtracting in 32 bits would turn 1 - 4000000000 into the positive 294967297 and reverse the
  // order.
  EXPECT_LT(CompareAscending(1, 4000000000LL, 1), 0) << "counts compare without wrapping";
  EXPECT_GT(CompareAscending(1, 2, -1), 0);
  EXPECT_EQ(CompareAscending(2, 2, 1), 0);
  EXPECT_GT(CompareDescending(1.0, 2.0, 1), 0) << "the first click puts the largest first";
  EXPECT_LT(CompareDescending(3.0, 2.0, 1), 0);
  EXPECT_EQ(CompareDescending(2.0, 2.0, -1), 0);
}

// A key starts the timer, and ticks with Shift held leave it running without a result. The first
// tick without Shift returns true once and stops it, so a run of key presses ends in one
// announcement.
TEST(SelectionKeyTimer, NothingIsAnnouncedWhileShiftIsHeld) {
  SelectionKeyTimer timer;
  EXPECT_FALSE(timer.OnTick(false)) << "not started";
  timer.OnKey();
  EXPECT_FALSE(timer.OnTick(true));
  EXPECT_FALSE(timer.OnTick(true));
  EXPECT_TRUE(timer.Running());
  EXPECT_TRUE(timer.OnTick(false)) << "the tick after Shift is released";
  EXPECT_FALSE(timer.Running());
  EXPECT_FALSE(timer.OnTick(false));
}

}  // namespace
}  // namespace listener
