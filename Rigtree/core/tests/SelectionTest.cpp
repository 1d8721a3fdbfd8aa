/*
 * Checks both directions of selection sharing and the refresh that instrument reports trigger.
 * Processors::Read takes a snapshot of the running processors, which BuildSelectionPackets uses to
 * turn row ids into channels of each processor and ApplySelectionPacket uses to turn them back.
 * The snapshot does not follow later state changes, so the tests read it again after stopping a
 * processor. The last two tests need no rig: they cover routing by packet type and the merging of
 * report bursts.
 */
#include "Rigtree/core/Refresh.h"
#include "Rigtree/core/Selection.h"
#include "Rigtree/core/tests/RigFixture.h"
#include "instlib/qzPacket.h"

#include <gmock/gmock.h>

namespace rigtree {
namespace {

using ::testing::ElementsAre;
using Selection = RigFixture;

TEST_F(Selection, OnePacketPerRunningProcessorWithItsOwnEntriesAndFocus) {
  const Processors procs = Processors::Read();
  // The base is the number of channels on running processors before this one. The fixture gives
  // processor 1 eight channels, so elec4 has id 8 + 2 = 10.
  EXPECT_EQ(procs[2].base, 8u);
  const auto packets = BuildSelectionPackets(procs, {elec2, elec4, 100400}, elec4);
  ASSERT_EQ(packets.size(), 2u);
  // Processors count from 1, but the header's instrument field counts from 0.
  for (uint32_t p = 1; p <= 2; ++p) {
    const qzPKT_CHAN_SELECTION& packet = packets[p - 1];
    EXPECT_EQ(packet.header.chid, 0x8000);
    EXPECT_EQ(packet.header.type, 0xE2);
    EXPECT_EQ(packet.header.instrument, p - 1);
  }
  // Length in four-byte words: eight two-byte entries round up to (16 + 3) >> 2 = 4, plus one word
  // for the focus, making 5.
  EXPECT_EQ(packets[0].header.dlen, ((2 * 8 + 3) >> 2) + 1);
  EXPECT_EQ(packets[0].focus, 0u);  // the focus is on the other processor
  EXPECT_EQ(packets[1].focus, 2u);  // elec4 is channel 2 of processor 2
  // The ninth entry lies past processor 1's last channel and must stay zero.
  EXPECT_THAT(std::vector<uint16_t>(packets[0].selected, packets[0].selected + 9),
              ElementsAre(0, 0xFFFF, 0, 0, 0, 0, 0, 0, 0));
  EXPECT_THAT(std::vector<uint16_t>(packets[1].selected, packets[1].selected + 3), ElementsAre(0, 0xFFFF, 0));
  // Settings rows are never flagged.
  const auto none = BuildSelectionPackets(procs, {100000, 100400}, 0);
  for (const auto& packet : none)
    for (uint16_t entry : packet.selected) EXPECT_EQ(entry, 0);
}

TEST_F(Selection, AStoppedProcessorGetsNoPacketAndMovesTheBase) {
  instance.SetInstrumentState(1, 0);
  const Processors procs = Processors::Read();
  EXPECT_EQ(procs[2].base, 0u);
  // With processor 1 stopped, id 1 means the first channel of processor 2, hence instrument 1 and
  // entry 0 below.
  const auto packets = BuildSelectionPackets(procs, {1}, 0);
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0].header.instrument, 1);
  EXPECT_EQ(packets[0].selected[0], 0xFFFF);
}

TEST_F(Selection, AReceivedPacketMarksItsProcessorsRowsWithinItsLength) {
  const Processors procs = Processors::Read();
  const std::vector<uint32_t> rows{elec1, elec2, elec3, elec4, 100400};
  qzPKT_CHAN_SELECTION packet;
  qzInitChanSelectionPacket(&packet, 2, 2);
  packet.header.dlen = ((2 * 2 + 3) >> 2) + 1;
  // Entry 1 is channel 2 of processor 2, elec4. Entry 0 stays zero, which deselects elec3, while
  // rows of processor 1 and the settings row are left alone.
  packet.selected[1] = 0xFFFF;
  AppliedSelection applied = ApplySelectionPacket(procs, rows, elec1, &packet, sizeof packet);
  EXPECT_THAT(applied.rows, ElementsAre(RowChange::Keep, RowChange::Keep, RowChange::Deselect, RowChange::Select,
                                        RowChange::Keep));
  EXPECT_EQ(applied.focus, elec4);
  EXPECT_EQ(applied.focusRow, 3);

  // Only the entries that arrived count.
  applied = ApplySelectionPacket(procs, rows, 0, &packet, qzPKT_HEADER_SIZE + 4 + 2);
  // The size ends after the focus word and one entry, so elec3 is still deselected but elec4 keeps
  // its state.
  EXPECT_THAT(applied.rows, ElementsAre(RowChange::Keep, RowChange::Keep, RowChange::Deselect, RowChange::Keep,
                                        RowChange::Keep));
  // A packet of a stopped processor, or a cut header, changes nothing.
  instance.SetInstrumentState(2, 0);
  applied = ApplySelectionPacket(Processors::Read(), rows, elec1, &packet, sizeof packet);
  EXPECT_THAT(applied.rows, ::testing::Each(RowChange::Keep));
  // This uses the older snapshot, in which processor 2 still runs, so only the short size can make
  // the packet be ignored.
  applied = ApplySelectionPacket(procs, rows, elec1, &packet, 10);
  EXPECT_THAT(applied.rows, ::testing::Each(RowChange::Keep));
  EXPECT_EQ(applied.focus, elec1);
}

TEST(Reports, RouteByType) {
  // Both 0x62 and 0xE2 apply a selection; 0xE2 is also the type BuildSelectionPackets writes.
  const struct {
    uint16_t type;
    ReportAction action;
  } cases[] = {{0x40, ReportAction::ScheduleRefresh}, {0x41, ReportAction::ScheduleRefresh},
               {0x46, ReportAction::None},            {0x4A, ReportAction::None},
               {0x4C, ReportAction::None},            {0x4F, ReportAction::None},
               {0x4E, ReportAction::ScheduleRefresh}, {0x55, ReportAction::ScheduleRefresh},
               {0x62, ReportAction::ApplySelection},  {0xE2, ReportAction::ApplySelection},
               {0x25, ReportAction::RefreshNow},      {0x28, ReportAction::RefreshNow},
               {0x27, ReportAction::None},            {0x11, ReportAction::SpikeLength},
               {0x23, ReportAction::FilterReport},    {0x00, ReportAction::None}};
  for (const auto& c : cases) EXPECT_EQ(RouteReport(c.type), c.action) << std::hex << c.type;
}

TEST(Reports, ABurstRefillsOnceWhenTheTimerFires) {
  int starts = 0, stops = 0, refills = 0;
  bool timerWorks = true;
  // The start callback reports whether a timer could be set. It captures timerWorks by reference,
  // so the change further down affects this same object.
  RefreshCoalescer refresh([&] { ++starts; return timerWorks; }, [&] { ++stops; }, [&] { ++refills; });
  for (int i = 0; i < 20; ++i) refresh.Schedule();
  EXPECT_EQ(refills, 0);
  EXPECT_EQ(starts, 20);  // each report restarts the timer
  EXPECT_TRUE(refresh.Pending());
  // Called by hand in place of a real timer, which keeps the test free of waiting.
  refresh.TimerFired();
  EXPECT_EQ(refills, 1);
  EXPECT_FALSE(refresh.Pending());
  timerWorks = false;  // without a timer the refill happens at once
  refresh.Schedule();
  EXPECT_EQ(refills, 2);
}

}  // namespace
}  // namespace rigtree
