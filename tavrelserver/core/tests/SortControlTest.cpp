// The sorting control packets as a client sends them, and the adaptation switches on
// their half-second tick.

#include "tavrelserver/core/tests/SortTestSupport.h"

#include <limits>

namespace {

using sorttest::kLane;
using sorttest::ModelOf;
using sorttest::Sorter;

using Control = Sorter;

// Drives the sorter with request packets and half-second ticks, then compares the reports sent
// back with the values kept in globals. Sent and SentOf hand over what was queued since the last
// take, so the tests drain set-up traffic before they count answers. Elapsed time is kept in
// ticks, 120 to the minute, while the status packets carry minutes. Channel numbers start at 1 in
// noise boundary and channel info packets but at 0 in unit models, so the same lane has two
// numbers.
qzAdaptControl UnitStatsOf(const tavreltest::Packet& p) { return p.As<qzPKT_SS_STATUS>().cntlUnitStats; }
qzAdaptControl NumUnitsOf(const tavreltest::Packet& p) { return p.As<qzPKT_SS_STATUS>().cntlNumUnits; }

TEST_F(Control, TimedAdaptationsReportEverySecondAndStopWhenTheirTimeIsUp) {
  for (int tick = 0; tick < 40; ++tick) sort_UpdateControl();  // 20 s of adapting unit statistics
  EXPECT_TRUE(SentOf(qzTYPE_SS_STATUS_REPORT).empty());

  qzPKT_SS_STATUS status{};
  // Switching to the timed mode keeps the 40 ticks already counted, so they use up part of the one
  // minute allowed here and 80 ticks are left.
  status.cntlUnitStats = {2, 1.0f, 0};
  status.cntlNumUnits = {2, 0.5f, 0};
  Request(status, qzTYPE_SS_STATUS_SET);
  auto answers = SentOf(qzTYPE_SS_STATUS_REPORT);
  ASSERT_EQ(answers.size(), 2u);  // the number of units starts, then the status itself
  EXPECT_TRUE(asNumUnits.active);
  EXPECT_FLOAT_EQ(UnitStatsOf(answers[1]).elapsedMinutes, 40 / 120.0f);

  std::vector<size_t> reports;  // per tick
  int numUnitsStopped = 0;
  int unitStatsStopped = 0;
  for (int tick = 1; tick <= 100; ++tick) {
    sort_UpdateControl();
    // The queue is emptied on every tick, which is what ties a report to the tick that caused it.
    const auto sent = SentOf(qzTYPE_SS_STATUS_REPORT);
    reports.push_back(sent.size());
    if (!asNumUnits.active && !numUnitsStopped) numUnitsStopped = tick;
    if (!asUnitStats.active && !unitStatsStopped) unitStatsStopped = tick;
    for (const auto& p : sent) {
      EXPECT_EQ(UnitStatsOf(p).mode, 2u);
      EXPECT_LE(NumUnitsOf(p).elapsedMinutes, 61 / 120.0f);
    }
  }
  // Half a minute is 60 ticks, and a switch stops on the first tick beyond its limit, hence 61 and
  // not 60.
  EXPECT_EQ(numUnitsStopped, 61);
  EXPECT_EQ(asNumUnits.elapsed, 61u);
  // The limit of 120 ticks includes the 40 from before the request: 40 + 81 = 121 is the first
  // count above it.
  EXPECT_EQ(unitStatsStopped, 81);
  EXPECT_EQ(asUnitStats.elapsed, 121u);
  // Two ticks make a second, so the pair of entries for one second is added up; it does not matter
  // which of the two ticks carries the report.
  for (int second = 0; second < 40; ++second)  // while either runs, a report every second
    EXPECT_GE(reports[2 * second] + reports[2 * second + 1], 1u) << second;
  EXPECT_EQ(reports[60], 2u);  // the periodic report and the stop
  EXPECT_EQ(reports[80], 1u);  // the stop
  for (size_t tick = 81; tick < reports.size(); ++tick) EXPECT_EQ(reports[tick], 0u) << tick;
}

TEST_F(Control, AStatusRequestIsAnsweredWithTheElapsedTimeOfThatMoment) {
  for (int tick = 0; tick < 30; ++tick) sort_UpdateControl();
  qzPKT_SS_STATUS status{};
  status.cntlUnitStats = {1, 3.0f, 99};  // the client's elapsed minutes are not taken
  status.cntlNumUnits = {0, 2.0f, 99};
  Request(status, qzTYPE_SS_STATUS_SET);
  const auto answers = SentOf(qzTYPE_SS_STATUS_REPORT);
  ASSERT_EQ(answers.size(), 1u);
  // 30 ticks / 120 = 0.25 minutes, in place of the 99 the request carried.
  EXPECT_FLOAT_EQ(UnitStatsOf(answers[0]).elapsedMinutes, 0.25f);
  EXPECT_FLOAT_EQ(UnitStatsOf(answers[0]).timeOutMinutes, 3.0f);
  EXPECT_EQ(NumUnitsOf(answers[0]).elapsedMinutes, 0.0f);
  // Hold mode stops a running switch; a timed mode whose time has passed does too.
  status.cntlUnitStats = {2, 0.1f, 0};
  // 0.1 minutes are 12 ticks and 30 have already been counted, so the switch stops while the
  // request is handled, without waiting for a tick. That gives one report for the stop and one for
  // the status.
  Request(status, qzTYPE_SS_STATUS_SET);
  EXPECT_FALSE(asUnitStats.active);
  EXPECT_EQ(SentOf(qzTYPE_SS_STATUS_REPORT).size(), 2u);
  // Stopped, the tick does nothing; adapt mode starts it again without clearing the time.
  sort_UpdateControl();
  EXPECT_EQ(asUnitStats.elapsed, 30u);
  status.cntlUnitStats = {1, 0, 0};
  Request(status, qzTYPE_SS_STATUS_SET);
  EXPECT_TRUE(asUnitStats.active);
  EXPECT_EQ(asUnitStats.elapsed, 30u);
}

// The two resets differ in what they do to the modes: the model reset restarts the running state
// and the clocks only, while the full reset also puts the modes back to 1 and 2.
TEST_F(Control, ResetsRestartBothAdaptationsFromZero) {
  for (int tick = 0; tick < 10; ++tick) sort_UpdateControl();
  RequestHeader(qzTYPE_SS_RESET_MODEL_SET);
  auto sent = Sent();
  // The number of units adapts after a model reset even though its mode is 0, so the active flag
  // cannot be derived from the mode.
  EXPECT_TRUE(asNumUnits.active);
  EXPECT_EQ(asUnitStats.elapsed, 0u);
  EXPECT_EQ(m_pktSSStatus.cntlNumUnits.mode, 0u);  // modes as they were
  // Both switches restart, yet a single status report goes out for them, ahead of the reset's own
  // report.
  EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](auto& p) { return p.header.type == qzTYPE_SS_STATUS_REPORT; }), 1);
  EXPECT_EQ(sent.back().header.type, qzTYPE_SS_RESET_MODEL_REPORT);

  RequestHeader(qzTYPE_SS_RESET_SET);
  sent = Sent();
  EXPECT_EQ(m_pktSSStatus.cntlUnitStats.mode, 1u);
  EXPECT_EQ(m_pktSSStatus.cntlNumUnits.mode, 2u);
  EXPECT_EQ(sent.back().header.type, qzTYPE_SS_RESET_REPORT);
  // The first and the last lane stand for the whole range: a full reset leaves each with record
  // 255 and one unit.
  for (int lane : {0, NSP_LANES - 1}) EXPECT_EQ(Numbers(lane), (std::vector<uint32_t>{255, 1}));
}

// The basis size is held between the spike length and 250. The update count has an upper limit but
// is stored as low as 1.
TEST_F(Control, StatisticsAreStoredWithinTheirLimits) {
  struct Case {
    uint32_t updateSpikes;
    uint32_t waveBasisSize;
    uint32_t storedUpdateSpikes;
    uint32_t storedBasis;
  };
  const Case cases[] = {
      {300, 1000, 300, 250},
      {300, 10, 300, 48},  // at least the spike length
      {0x80000000u, 250, SORT_MAX_UPDATE_SPIKES, 250},
      {1, 0, 1, 48},
  };
  for (const Case& c : cases) {
    qzPKT_SS_STATISTICS s = m_pktSSStatistics;
    s.updateSpikes = c.updateSpikes;
    s.waveBasisSize = c.waveBasisSize;
    Request(s, qzTYPE_SS_STATISTICS_SET);
    const auto answers = SentOf(qzTYPE_SS_STATISTICS_REPORT);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].As<qzPKT_SS_STATISTICS>().updateSpikes, c.storedUpdateSpikes);
    EXPECT_EQ(answers[0].As<qzPKT_SS_STATISTICS>().waveBasisSize, c.storedBasis);
    // A reset makes its records with the update count held to the limit.
    ResetClusterModel();
    Sent();
    if (c.storedUpdateSpikes >= 2) {
      EXPECT_EQ(Unit(1)->updateCount, int32_t(c.storedUpdateSpikes));
    } else {
      // Units() is one less than the number of records, as record 255 is not counted. With an
      // update count of 1 the reset makes no records at all, not even 255, which gives -1.
      EXPECT_EQ(Units(), -1);
    }
  }
}

TEST_F(Control, ModeOneImposesTheMethodOnEveryChannelBeforeTheStatisticsAreReported) {
  for (uint32_t autoalg : {3u, 0u}) {
    qzPKT_SS_STATISTICS s = m_pktSSStatistics;
    s.mode = 1;
    s.autoalg = autoalg;
    Request(s, qzTYPE_SS_STATISTICS_SET);
    const auto sent = Sent();
    // One channel report per lane and then the statistics report, so a client that sees the latter
    // already has the new sorting options.
    ASSERT_EQ(sent.size(), size_t(NSP_LANES) + 1);
    for (int lane = 0; lane < NSP_LANES; ++lane) {
      ASSERT_EQ(sent[lane].header.type, qzTYPE_CHANINFO_REPORT);
      EXPECT_EQ(sent[lane].As<qzPKT_CHANINFO>().chan, uint32_t(lane + 1));
      EXPECT_EQ(sent[lane].As<qzPKT_CHANINFO>().spkopts & qzSPKOPT_SORT_MASK, autoalg == 3 ? 0x4000u : 0u);
    }
    EXPECT_EQ(sent.back().header.type, qzTYPE_SS_STATISTICS_REPORT);
  }
}

TEST_F(Control, AUnitModelTakesItsNumberAndKeepsTheNumbersAscending) {
  Request(ModelOf(kLane, 3, 500, 0, 1e4f, 1e4f), qzTYPE_SS_MODEL_SET);
  auto reports = ModelReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].unit, 3u);
  EXPECT_EQ(reports[0].header.dlen, 21);
  EXPECT_EQ(Numbers(), (std::vector<uint32_t>{255, 1, 3}));
  // The numbers arrive as 3, 5, 2 so that one record goes to the end and one between existing
  // ones. Gaps are allowed: 4 stays unused.
  Request(ModelOf(kLane, 5, 900, 0, 1e4f, 1e4f), qzTYPE_SS_MODEL_SET);
  Request(ModelOf(kLane, 2, 200, 0, 1e4f, 1e4f), qzTYPE_SS_MODEL_SET);
  EXPECT_EQ(Numbers(), (std::vector<uint32_t>{255, 1, 2, 3, 5}));
  EXPECT_EQ(Units(), 4);
  EXPECT_TRUE(ClusterModel[kLane].established & 0xFF);
  // The re-align field sets the polarity the model reports carry.
  qzPKT_SS_MODEL realigned = ModelOf(kLane, 255, 0, 0, 1, 1);
  realigned.realign = 7;
  Request(realigned, qzTYPE_SS_MODEL_SET);
  // The field works as a flag: 7 is kept as 1, and 1 is what the later report carries.
  EXPECT_EQ(Unit(255)->polarity, 1);
  Sent();
  RequestHeader(qzTYPE_SS_MODEL_ALL_REQUEST);
  const auto sent = Sent();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent[0].header.type, qzTYPE_SS_MODEL_ALL_REPORT);
  // One leading report, then records 255 and 1 for each lane, then the three units added to this
  // lane above.
  EXPECT_EQ(sent.size(), 1 + 2 * size_t(NSP_LANES) + 3);
  for (const auto& p : sent) {
    if (p.header.type == qzTYPE_SS_MODEL_REPORT && p.As<qzPKT_SS_MODEL>().chan == kLane &&
        p.As<qzPKT_SS_MODEL>().unit == 255) {
      EXPECT_EQ(p.As<qzPKT_SS_MODEL>().realign, 1u);
    }
  }
}

TEST_F(Control, RequestsForChannelsOrUnitsThatDoNotExistChangeNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Each model breaks one rule: a channel one past the last, unit numbers 0, 6 and 254, a mean
  // that is not a number and, set below, an infinite inverse covariance.
  std::vector<qzPKT_SS_MODEL> refused = {ModelOf(NSP_LANES, 1, 0, 0, 1, 1), ModelOf(kLane, 0, 0, 0, 1, 1),
                                         ModelOf(kLane, 6, 0, 0, 1, 1), ModelOf(kLane, 254, 0, 0, 1, 1),
                                         ModelOf(kLane, 2, nan, 0, 1, 1), ModelOf(kLane, 2, 0, 0, 1, 1)};
  refused.back().invCovariance[2] = inf;
  const uint32_t before = g_nRefusedRequests;
  for (const qzPKT_SS_MODEL& m : refused) Request(m, qzTYPE_SS_MODEL_SET);
  EXPECT_TRUE(Sent().empty());
  // Refused models get no answer, so the counter is the only trace they leave.
  EXPECT_EQ(g_nRefusedRequests - before, refused.size());
  EXPECT_EQ(Numbers(), (std::vector<uint32_t>{255, 1}));

  qzPKT_SS_NOISE_BOUNDARY noise{};
  // Valid channels here run from 1 to 272, so both neighbours of the range are tried, plus the
  // largest unsigned value, which would turn into -1 if read as signed.
  for (uint32_t chan : {0u, 273u, 0xFFFFFFFFu}) {
    noise.chan = chan;
    Request(noise, qzTYPE_SS_NOISE_BOUNDARY_SET);
  }
  EXPECT_TRUE(Sent().empty());

  qzPKT_SS_RECALC recalc{};
  recalc.chan = 300;
  // Unlike the requests above, a recalculation for a channel that does not exist is still
  // answered, with the channel number echoed.
  Request(recalc, qzTYPE_SS_RECALC_SET);
  const auto answers = SentOf(qzTYPE_SS_RECALC_REPORT);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].As<qzPKT_SS_RECALC>().chan, 300u);
}

// The request is longer than the record by 20 words, and its dlen says so. The stored record and
// the report must keep their own size and not take over the length of the request.
TEST_F(Control, NoiseBoundariesAreStoredAsRecordsOfTheirOwnLength) {
  struct {
    qzPKT_SS_NOISE_BOUNDARY noise;
    uint32_t extra[20];
  } longer{};
  longer.noise.chan = 272;
  longer.noise.center[0] = 7;
  longer.noise.axes[0][0] = longer.noise.axes[1][1] = longer.noise.axes[2][2] = 0.5f;
  longer.noise.header.chid = qzCHID_CONFIG;
  longer.noise.header.type = qzTYPE_SS_NOISE_BOUNDARY_SET;
  longer.noise.header.dlen = uint16_t((sizeof longer - qzPKT_HEADER_SIZE) / 4);
  Deliver(&longer, sizeof longer);
  const auto answers = SentOf(qzTYPE_SS_NOISE_BOUNDARY_REPORT);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].bytes.size(), sizeof(qzPKT_SS_NOISE_BOUNDARY));
  // Channel 272 in the packet is index 271 in the array.
  EXPECT_EQ(m_pktSSNoiseBoundary[271].center[0], 7.0f);
  // Axes of half a unit: nearly everything counts as noise in two dimensions.
  EXPECT_TRUE(CheckNoiseBoundary(271, 7.5f, 1));
  // The lane next to it received no boundary, so the same point is not noise there.
  EXPECT_FALSE(CheckNoiseBoundary(270, 7.5f, 1));

  sort_ReplyConfigAll();
  const auto dump = Sent();
  // The dump holds a noise boundary for each lane, then the statistics, then the status.
  ASSERT_EQ(dump.size(), size_t(NSP_LANES) + 2);
  EXPECT_EQ(dump[0].As<qzPKT_SS_NOISE_BOUNDARY>().axes[0][0], 50.0f);
  EXPECT_EQ(dump[NSP_LANES].header.type, qzTYPE_SS_STATISTICS_REPORT);
  EXPECT_EQ(dump[NSP_LANES + 1].header.type, qzTYPE_SS_STATUS_REPORT);
}

}  // namespace
