// The sorter's modes, the menus that follow them, the first-report question and the
// requests the sorting commands queue into a real instance's global transmit ring.
#include "NexoraSim/engine/SorterModes.h"

#include <gtest/gtest.h>

#include "instlib/qzBuffers.h"
#include "instlib/qzChanRecord.h"
#include "instlib/qzMessageRecords.h"
#include "instlib/qzPacket.h"
#include "instlib/testing/TestInstance.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

using namespace nexora;
using instlib::testing::Header;
using instlib::testing::TestInstance;

// Both controls get the same time-out and elapsed minutes, so a test varies just the modes. With
// the defaults, 1 of 5 minutes, a status of mode 2 is a timed run still in progress.
SorterStatus Status(uint32_t statsMode, uint32_t unitsMode, float timeOut = 5.0f, float elapsed = 1.0f) {
  SorterStatus s;
  s.unitStats = {statsMode, timeOut, elapsed};
  s.numUnits = {unitsMode, timeOut, elapsed};
  return s;
}

TEST(SorterModes, CommandsChangeOnlyTheModes) {
  // Continuous twice without recording: both on, then the unit count off.
  SorterStatus s = ToggledContinuousSorting(Status(0, 0, 3.0f, 2.0f));
  // From 0/0 the first toggle turns both modes on; from 1/1 the second clears the unit count alone
  // and leaves the statistics adapting. The 3 and 2 minutes passed in must survive both steps.
  EXPECT_EQ(s.unitStats.mode, 1u);
  EXPECT_EQ(s.numUnits.mode, 1u);
  s = ToggledContinuousSorting(s);
  EXPECT_EQ(s.unitStats.mode, 1u);
  EXPECT_EQ(s.numUnits.mode, 0u);
  EXPECT_EQ(s.numUnits.timeOutMinutes, 3.0f);
  EXPECT_EQ(s.numUnits.elapsedMinutes, 2.0f);

  // The lock is a toggle on the statistics mode: 2 becomes 0 and 0 becomes 1, while the unit count
  // keeps its 1.
  EXPECT_EQ(ToggledUnitStatisticsLock(Status(2, 1)).unitStats.mode, 0u);
  EXPECT_EQ(ToggledUnitStatisticsLock(Status(0, 1)).unitStats.mode, 1u);
  EXPECT_EQ(ToggledUnitStatisticsLock(Status(0, 1)).numUnits.mode, 1u);
  EXPECT_EQ(WithUnitCountLocked(Status(1, 2)).unitStats.mode, 1u);
  EXPECT_EQ(WithUnitCountLocked(Status(1, 2)).numUnits.mode, 0u);
  // Stopping adaptation clears both modes, whereas locking the unit count above leaves the
  // statistics mode at 1.
  EXPECT_EQ(WithAdaptationStopped(Status(1, 2)).unitStats.mode, 0u);
  EXPECT_EQ(WithAdaptationStopped(Status(1, 2)).numUnits.mode, 0u);
  EXPECT_EQ(WithTimedSorting(Status(1, 0)).numUnits.mode, 2u);
  EXPECT_EQ(WithTimedSorting(Status(1, 0)).unitStats.mode, 1u);
}

TEST(SorterModes, MenuStatesFollowTheStatus) {
  // An empty optional stands for a lock item whose check mark gets no new value. It compares
  // unequal to both true and false, so the cases using it fail if the code settles on either.
  const std::optional<bool> unchanged;
  const struct {
    SorterStatus status;
    std::optional<bool> lockChecked;
    bool continuousChecked, enabled;
  } cases[] = {
      {Status(0, 0), true, false, true},
      {Status(1, 1), false, true, true},
      {Status(2, 2, 5, 1), true, false, false},   // timed run in progress
      {Status(2, 2, 5, 5), unchanged, false, false},  // elapsed = time-out: still running
      {Status(2, 2, 5, 6), false, false, true},   // run over
      {Status(7, 3), unchanged, true, true},
  };
  // The commands come back only when elapsed exceeds the time-out: 5 of 5 is still disabled, 6 of
  // 5 is enabled. The 7/3 row covers modes outside 0 to 2, which must leave the commands enabled.
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.status.unitStats.mode << "/" << c.status.numUnits.mode << " "
                                      << c.status.numUnits.elapsedMinutes);
    const SortingMenuState menu = MenuStateFor(c.status);
    EXPECT_EQ(menu.lockUnitStatisticsChecked, c.lockChecked);
    EXPECT_EQ(menu.continuousSortingChecked, c.continuousChecked);
    EXPECT_EQ(menu.sortingCommandsEnabled, c.enabled);
  }
}

TEST(SorterModes, FirstReportAsksOnlyForAFreshRunOfAnAutomaticAlgorithm) {
  const struct {
    float elapsed;
    uint32_t autoalg;
    FirstStatusAction action;
  } cases[] = {
      {0.0f, 0, FirstStatusAction::kNothing}, {0.0f, 5, FirstStatusAction::kNothing},
      {0.0f, 1, FirstStatusAction::kAsk},     {0.0f, 4, FirstStatusAction::kAsk},
      {0.5f, 0, FirstStatusAction::kShowProgress},
  };
  // At zero elapsed the algorithm number decides: 1 and 4 ask, 0 and 5 do nothing. Once time has
  // passed, as with 0.5, progress is shown even for algorithm 0.
  for (const auto& c : cases)
    EXPECT_EQ(FirstStatusActionFor({2, 5.0f, c.elapsed}, c.autoalg), c.action) << c.elapsed << " " << c.autoalg;

  // An open question ends when a mode 2 run has passed its time-out: 5.5 of 5 ends it, exactly 5
  // does not. In mode 1 even 9 of 5 minutes leaves it open.
  EXPECT_TRUE(EndsOpenSortQuestion({2, 5.0f, 5.5f}));
  EXPECT_FALSE(EndsOpenSortQuestion({2, 5.0f, 5.0f}));
  EXPECT_FALSE(EndsOpenSortQuestion({1, 5.0f, 9.0f}));
}

TEST(SorterModes, RmsMultiplierMustBeANumber) {
  EXPECT_TRUE(AcceptableRmsMultiplier(0.0f));
  // Negative multipliers are accepted; the test is for a finite number, not for a sign or range.
  EXPECT_TRUE(AcceptableRmsMultiplier(-4.5f));
  EXPECT_FALSE(AcceptableRmsMultiplier(std::numeric_limits<float>::quiet_NaN()));
  EXPECT_FALSE(AcceptableRmsMultiplier(std::numeric_limits<float>::infinity()));
  EXPECT_FALSE(AcceptableRmsMultiplier(-std::numeric_limits<float>::infinity()));
}

class SortingRequests : public ::testing::Test {
 protected:
  // chan is the 1-based position in the whole configuration and must be at least 1, since chan - 1
  // is unsigned and would wrap. local is the number stored in the record, and the one the requests
  // carry.
  void AddChannel(uint32_t chan, uint32_t proc, uint32_t local, uint32_t spikeOptions) {
    qzPKT_CHANINFO& rec = qzGetWritableCfgBuffer(instance.instance())->chaninfo[chan - 1];
    rec.header.chid = qzCHID_CONFIG;
    rec.header.type = qzTYPE_CHANINFO_REPORT;
    // The header counts instruments from 0 while proc counts from 1, so proc 2 is stored as
    // instrument 1.
    rec.header.instrument = static_cast<uint8_t>(proc - 1);
    rec.chan = local;
    rec.proc = proc;
    rec.ainpcaps = qzAINP_SPIKES;
    rec.spkopts = spikeOptions;
  }
  // The fixture is built anew for every test, so channel records and queued packets do not carry
  // over from one test to the next.
  TestInstance instance;
};

TEST_F(SortingRequests, EachSelectedChannelGetsOneRecalculationRequest) {
  AddChannel(1, 1, 1, qzSPKOPT_SORT_KMEANS);
  AddChannel(2, 1, 2, qzSPKOPT_SORT_HOOPS);
  AddChannel(300, 2, 44, qzSPKOPT_SORT_DBSCAN);
  AddChannel(301, 2, 45, qzSPKOPT_SORT_EM);

  // The mask names three methods. Channel 2 sorts by hoops, which is not among them, so three of
  // the four channels get a request.
  EXPECT_EQ(RequestPcaRecalculation(qzSPKOPT_SORT_KMEANS | qzSPKOPT_SORT_DBSCAN | qzSPKOPT_SORT_EM, 0), 3u);
  // Draining also empties the ring, which the check for no further packets at the end of this test
  // relies on.
  const auto sent = instance.DrainGlobal();
  ASSERT_EQ(sent.size(), 3u);
  // Requests come in channel order and use local numbers: channel 300 was added as proc 2, local
  // 44, and so appears as {1, 44}.
  const uint32_t expected[][2] = {{0, 1}, {1, 44}, {1, 45}};  // instrument byte, local channel
  for (size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(Header(sent[i])->type, qzTYPE_SS_RECALC_SET);
    EXPECT_EQ(Header(sent[i])->instrument, expected[i][0]);
    EXPECT_EQ(sent[i][4], expected[i][1]);  // first payload word: the channel
    EXPECT_EQ(sent[i][5], 0u);              // value
  }

  // No channel uses the method: nothing is sent.
  EXPECT_EQ(RequestPcaRecalculation(qzSPKOPT_SORT_MANUALPCA, 0), 0u);
  EXPECT_TRUE(instance.DrainGlobal().empty());
}

TEST_F(SortingRequests, StopRecordingAndBuildPcaGoOnlyToRunningInstruments) {
  // Instruments are numbered from 1 here but from 0 in packet headers, so the running instruments
  // 1 and 3 must show up as 0 and 2.
  instance.SetInstrumentState(1, qzINSTRUMENT_RUNNING);
  instance.SetInstrumentState(2, qzINSTRUMENT_ABSENT);
  instance.SetInstrumentState(3, qzINSTRUMENT_RUNNING);

  SendStopRecording(0);
  auto sent = instance.DrainGlobal();
  ASSERT_EQ(sent.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    qzPKT_FILECFG stop{};
    // Packets are drained as 32-bit words, hence the factor 4. The size has to match before the
    // copy below, which would otherwise read past a shorter packet.
    ASSERT_EQ(sent[i].size() * 4, sizeof stop);
    std::memcpy(&stop, sent[i].data(), sizeof stop);
    EXPECT_EQ(stop.header.chid, qzCHID_CONFIG);
    EXPECT_EQ(stop.header.type, qzTYPE_FILECFG_SET);
    EXPECT_EQ(stop.header.dlen, 196);
    EXPECT_EQ(stop.header.instrument, i == 0 ? 0 : 2);
    EXPECT_EQ(stop.options, 0u);
    EXPECT_EQ(stop.recording, 0u);
  }

  RequestPcaRecalculationEverywhere(0);
  // The stop packets were drained above, so these two are the recalculation requests alone.
  sent = instance.DrainGlobal();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(Header(sent[1])->type, qzTYPE_SS_RECALC_SET);
  EXPECT_EQ(Header(sent[1])->instrument, 2);
  EXPECT_EQ(sent[1][4], 0u);  // all channels
}

// A second instance reads its own instrument states, not those of instance 0.
TEST(SortingRequestsOfAnInstance, GoToTheRunningInstrumentsOfThatInstance) {
  TestInstance first(0);
  TestInstance second(1);
  // The two instances get different states so that a mix-up shows: reading those of the first
  // would queue three packets per command instead of one.
  for (unsigned instrument = 1; instrument <= 3; ++instrument) first.SetInstrumentState(instrument, qzINSTRUMENT_RUNNING);
  second.SetInstrumentState(1, qzINSTRUMENT_ABSENT);
  second.SetInstrumentState(2, qzINSTRUMENT_RUNNING);
  second.SetInstrumentState(3, qzINSTRUMENT_ABSENT);

  // The argument is the instance number given to second. Its one running instrument, number 2,
  // gets one packet from each command, with 1 in the header.
  SendStopRecording(1);
  RequestPcaRecalculationEverywhere(1);
  const auto sent = second.DrainGlobal();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(Header(sent[0])->type, qzTYPE_FILECFG_SET);
  EXPECT_EQ(Header(sent[1])->type, qzTYPE_SS_RECALC_SET);
  for (const auto& packet : sent) EXPECT_EQ(Header(packet)->instrument, 1);
  // The ring of the first instance must stay empty although all three of its instruments are
  // running.
  EXPECT_TRUE(first.DrainGlobal().empty());
}

}  // namespace
