/*
 * Drives a GridModel with clicks, arrow moves and toggles, then checks how its selection is turned
 * into packets, read back and put on the rings. Each test builds its own model through
 * DefaultGrid, so no selection or focus carries over from one test to the next. Numbering differs
 * by call: Click, focus and SelectedChannels use channel numbers from 1, with focus 0 once the
 * selection is cleared, while Select and home take indexes from 0. The packet tests add a third
 * numbering, the local channel within its instrument.
 */
#include "ChannelGrid/core/GridServices.h"
#include "ChannelGrid/core/MapLoader.h"
#include "ChannelGrid/core/SelectionPackets.h"

#include "instlib/qzPacket.h"
#include "instlib/testing/TestInstance.h"

#include <gtest/gtest.h>

#include <cstring>

namespace grid {
namespace {

// LoadDefaultMap needs a host to talk to; this one answers no to every question and drops all
// notices, so a test never waits for a user.
class QuietHost : public IMapHost {
 public:
  bool AskYesNo(const std::string&, const std::string&) override { return false; }
  void ShowError(const std::string&, const std::string&) override {}
  void RenameChannel(uint32_t, const std::string&) override {}
  void AnnounceMap(const std::string&, const std::string&) override {}
  void SendMapPacket(const std::string&) override {}
};

// A default grid of `count` channels (16 columns for 96, row 0 at the bottom).
GridModel DefaultGrid(GridChannels channels) {
  GridModel model(std::move(channels));
  QuietHost host;
  int mode = kRenameNever;
  LoadDefaultMap(model, host, mode, false);
  return model;
}

// FirstCellAt gives an index from 0, so 1 is added to get the channel number: in the 96-channel
// grid (0, 5) is index 0, channel 1.
uint32_t ChannelAt(const GridModel& model, int column, int row) { return uint32_t(model.FirstCellAt({column, row}) + 1); }

TEST(Selection, PlainClickLeavesOneAndCtrlAdds) {
  GridModel model = DefaultGrid(SingleInstrumentChannels(96));
  EXPECT_TRUE(model.Click(5, false, false));
  EXPECT_TRUE(model.Click(9, true, false));
  EXPECT_EQ(model.SelectedChannels(), (std::vector<uint32_t>{5, 9}));
  EXPECT_EQ(model.focus, 9u);
  // The added click moves the focus to 9 and keeps the channel it left, 5, as the previous focus.
  EXPECT_EQ(model.previousFocus, 5u);
  EXPECT_TRUE(model.Click(30, false, false));
  EXPECT_EQ(model.SelectedChannels(), (std::vector<uint32_t>{30}));

  model.ToggleSelection();  // off: a click selects nothing and is not shared
  EXPECT_FALSE(model.Click(7, false, false));
  EXPECT_TRUE(model.SelectedChannels().empty());
}

TEST(Selection, ShiftClickSelectsTheRectangleFromTheFocus) {
  GridModel model = DefaultGrid(SingleInstrumentChannels(96));
  // With 16 columns and row 5 on top, (2, 1) is channel (5 - 1) * 16 + 3 = 67 and (0, 3) is
  // channel 33. The second corner lies up and to the left of the first, so the rectangle must also
  // work when the drag runs backwards.
  model.Click(ChannelAt(model, 2, 1), false, false);
  model.Click(ChannelAt(model, 0, 3), false, true);
  std::vector<uint32_t> expected;
  for (int column = 0; column <= 2; ++column)
    for (int row = 1; row <= 3; ++row) expected.push_back(ChannelAt(model, column, row));
  // The loops go column by column from the lower row, giving 65, 49, 33, 66 and so on, while
  // SelectedChannels is compared in ascending order.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(model.SelectedChannels(), expected);
  EXPECT_EQ(model.focus, ChannelAt(model, 0, 3));
}

TEST(Selection, ArrowsMoveWithinTheGridAndShiftExtendsFromTheAnchor) {
  GridModel model = DefaultGrid(SingleInstrumentChannels(96));
  model.Click(1, false, false);  // top-left (0, 5)
  EXPECT_TRUE(model.MoveSelection(0, 1, false));  // off the top: unchanged, still shared
  EXPECT_EQ(model.SelectedChannels(), (std::vector<uint32_t>{1}));
  EXPECT_TRUE(model.MoveSelection(-1, 0, false));
  EXPECT_EQ(model.focus, 1u);
  EXPECT_TRUE(model.MoveSelection(1, 0, false));
  EXPECT_EQ(model.SelectedChannels(), (std::vector<uint32_t>{2}));
  EXPECT_TRUE(model.MoveSelection(0, -1, false));  // row - 1 is one row down
  EXPECT_EQ(model.SelectedChannels(), (std::vector<uint32_t>{18}));

  // The anchor is channel 18 at (1, 4). One step right and one down stretch the selection to two
  // columns by two rows: 18 and 19, and below them 34 and 35. Extending moves return false even
  // when they change the selection, unlike the plain moves above.
  model.StartExtension();
  EXPECT_FALSE(model.MoveSelection(1, 0, true));
  EXPECT_FALSE(model.MoveSelection(0, -1, true));
  EXPECT_EQ(model.SelectedChannels(), (std::vector<uint32_t>{18, 19, 34, 35}));
  EXPECT_FALSE(model.MoveSelection(0, 10, true));  // outside: nothing, nothing shared
  EXPECT_EQ(model.SelectedChannels().size(), 4u);
}

TEST(Selection, ToggleClearsAllAndComesBackOnTheHomeCell) {
  GridModel model = DefaultGrid(SingleInstrumentChannels(96));
  model.home = 80;
  model.SelectAll();
  // SelectAll leaves the focus on the last channel, so the zeros checked after the toggle are a
  // real change.
  EXPECT_EQ(model.focus, 96u);
  model.ToggleSelection();
  EXPECT_TRUE(model.SelectedChannels().empty());
  EXPECT_EQ(model.focus, 0u);
  EXPECT_EQ(model.previousFocus, 0u);
  // home is an index, so 80 comes back as channel 81.
  model.ToggleSelection();
  EXPECT_EQ(model.SelectedChannels(), (std::vector<uint32_t>{81}));
}

GridChannels TwoInstruments() {
  GridChannels channels = SingleInstrumentChannels(256);
  // The second half belongs to instrument 2 and its local numbers start again at 1: index 128 gets
  // local 1, index 255 gets local 128.
  for (uint32_t index = 128; index < 256; ++index) {
    channels.proc[index] = 2;
    channels.local[index] = index - 127;
  }
  channels.instruments[0] = {true, 128, 0};
  channels.instruments[1] = {true, 128, 128};
  return channels;
}

TEST(SelectionPacketsTest, TwoInstrumentsOf128GetOnePacketEach) {
  GridModel model = DefaultGrid(TwoInstruments());
  // The first and last channel of instrument 1 and the first of instrument 2 test both sides of
  // the boundary; the last Select decides where the focus ends.
  model.Select(0);
  model.Select(127);
  model.Select(128);
  model.Select(199);  // focus: channel 200 = local 72 of instrument 2
  const std::vector<qzPKT_CHAN_SELECTION> packets = BuildSelectionPackets(model);
  ASSERT_EQ(packets.size(), 2u);
  for (uint32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(packets[i].header.chid, 0x8000);
    EXPECT_EQ(packets[i].header.type, qzTYPE_CHAN_SELECTION);
    EXPECT_EQ(packets[i].header.instrument, i);
    EXPECT_EQ(packets[i].header.dlen, 65);  // (128 * 2 + 3) / 4 + 1
  }
  // Just the instrument that holds the focus carries a local channel number; the other packet has
  // 0.
  EXPECT_EQ(packets[0].focus, 0u);
  EXPECT_EQ(packets[1].focus, 72u);
  auto selected = [](const qzPKT_CHAN_SELECTION& p) {
    std::vector<uint32_t> entries;
    // An entry is either 0xFFFF for selected or 0 for not selected; any other value fails the test
    // with its index.
    for (uint32_t k = 0; k < qzMAX_SELECTION_CHANS; ++k)
      if (p.selected[k] == 0xFFFF) {
        entries.push_back(k);
      } else {
        EXPECT_EQ(p.selected[k], 0) << k;
      }
    return entries;
  };
  EXPECT_EQ(selected(packets[0]), (std::vector<uint32_t>{0, 127}));
  // Entries count from 0 and local channels from 1, so local channel 72 is entry 71.
  EXPECT_EQ(selected(packets[1]), (std::vector<uint32_t>{0, 71}));

  // A second model with the same layout must end up equal to the sender. Its focus is rebuilt from
  // the local number: 128 + 72 = 200.
  GridModel receiver = DefaultGrid(TwoInstruments());
  for (const auto& packet : packets) EXPECT_TRUE(ApplySelectionPacket(receiver, &packet, sizeof packet));
  EXPECT_EQ(receiver.SelectedChannels(), model.SelectedChannels());
  EXPECT_EQ(receiver.focus, 200u);
}

// Three limits apply to the entries read: the length in the header, the bytes that arrived and the
// channels of the grid. Each step below makes a different one the smallest.
TEST(SelectionPacketsTest, AReceivedPacketIsReadWithinItsLengthAndTheGrid) {
  GridModel model = DefaultGrid(SingleInstrumentChannels(96));
  model.channels().instruments[0].chanCount = 1004;  // claims more channels than the grid has
  qzPKT_CHAN_SELECTION packet;
  qzInitChanSelectionPacket(&packet, 1, 0);
  for (auto& entry : packet.selected) entry = 0xFFFF;
  // dlen counts 4-byte words: 3 words are 12 bytes, 4 for the focus and 8 for four 2-byte entries.
  packet.header.dlen = 3;  // focus and 4 entries
  EXPECT_TRUE(ApplySelectionPacket(model, &packet, sizeof packet));
  EXPECT_EQ(model.SelectedChannels(), (std::vector<uint32_t>{1, 2, 3, 4}));

  model.DeselectAll();
  // 503 words are 2012 bytes, room for the focus and 1004 entries, so here the size passed in is
  // what limits the read.
  packet.header.dlen = 503;
  EXPECT_TRUE(ApplySelectionPacket(model, &packet, qzPKT_HEADER_SIZE + 4 + 2 * 6));  // only 6 entries arrived
  EXPECT_EQ(model.SelectedChannels().size(), 6u);

  EXPECT_TRUE(ApplySelectionPacket(model, &packet, sizeof packet));
  EXPECT_EQ(model.SelectedChannels().size(), 96u);  // never beyond the grid

  packet.header.instrument = 200;  // instrument 201
  EXPECT_FALSE(ApplySelectionPacket(model, &packet, sizeof packet));
  // The valid instrument is put back so that the next refusal comes from the type alone.
  packet.header.instrument = 0;
  packet.header.type = 0x31;
  EXPECT_FALSE(ApplySelectionPacket(model, &packet, sizeof packet));
  EXPECT_FALSE(ApplySelectionPacket(model, &packet, 10));
}

TEST(SelectionPacketsTest, AStoppedInstrumentsPacketMovesOnlyTheFocus) {
  GridModel model = DefaultGrid(TwoInstruments());
  model.channels().instruments[1].running = false;
  qzPKT_CHAN_SELECTION packet;
  // Instrument 2 with local focus 5 means channel 128 + 5 = 133.
  qzInitChanSelectionPacket(&packet, 2, 5);
  packet.selected[0] = 0xFFFF;
  EXPECT_TRUE(ApplySelectionPacket(model, &packet, sizeof packet));
  EXPECT_TRUE(model.SelectedChannels().empty());
  EXPECT_EQ(model.focus, 133u);
  // qzNO_FOCUS leaves the focus where the earlier packet put it, and the packet is still accepted.
  packet.focus = qzNO_FOCUS;
  EXPECT_TRUE(ApplySelectionPacket(model, &packet, sizeof packet));
  EXPECT_EQ(model.focus, 133u);
}

TEST(SelectionPacketsTest, TheDoubleClickHandsOverTheChannelItself) {
  GridModel model = DefaultGrid(TwoInstruments());
  // Channel 130 is local channel 2 of instrument 2, so the header holds 1, the focus 2 and the
  // marked entry is 1. It is marked although nothing was selected in the model.
  const qzPKT_CHAN_SELECTION packet = BuildFocusPacket(model, 130);
  EXPECT_EQ(packet.header.instrument, 1);
  EXPECT_EQ(packet.focus, 2u);
  EXPECT_EQ(packet.selected[1], 0xFFFF);
  EXPECT_EQ(packet.selected[0], 0);
  // This packet has the full length of 503 words, where BuildSelectionPackets shortens its packets
  // to the instrument's channel count.
  EXPECT_EQ(packet.header.dlen, 503);
}

TEST(SelectionBroadcast, GoesToTheLocalRingOnePacketPerRunningInstrument) {
  // The instance must exist before the broadcast, since the packets are read back from its rings.
  instlib::testing::TestInstance instance;
  GridModel model = DefaultGrid(TwoInstruments());
  model.Select(3);
  BroadcastSelection(model, Ring::Local);
  const auto local = instance.DrainLocal();
  // Instrument 2 has nothing selected and still gets a packet.
  ASSERT_EQ(local.size(), 2u);
  qzPKT_CHAN_SELECTION first{};
  // The drained packet is shorter than the struct, so the copy stops at the smaller size and the
  // rest of first stays zero.
  std::memcpy(&first, local[0].data(), std::min(sizeof first, local[0].size() * 4));
  EXPECT_EQ(first.focus, 4u);
  EXPECT_EQ(first.selected[3], 0xFFFF);
  EXPECT_EQ(local[0].size() * 4, qzPKT_HEADER_SIZE + 65 * 4u);

  BroadcastSelection(model, Ring::Global);
  EXPECT_EQ(instance.DrainGlobal().size(), 2u);
}

}  // namespace
}  // namespace grid
