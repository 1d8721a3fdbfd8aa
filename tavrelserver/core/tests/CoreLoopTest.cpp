// The processing loop driven pass by pass, with the records of the ring produced by the
// test in place of a data source.

#include "tavrelserver/core/tests/CoreTestSupport.h"

#include "tavrelserver/core/nspServerInternal.h"
#include "tavrelserver/core/nspSpikeProc.h"
#include "tavrelserver/core/vfd.h"

namespace {

using coretest::Core;

TEST_F(Core, TheStagesFollowEachOtherAsFarBehindAsTheSpikeWindowsReach) {
  SetRunLevel(50);
  for (int pass = 0; pass < 500; ++pass) {
    Produce(1);
    ASSERT_TRUE(NspLoopPass());
  }
  const NspRingHeader& ring = nspmem->ring;
  const uint32_t length = nspmem->sysinfo.spikelen;
  // Manual triggers (the default): a spike length + 4 ahead, a spike length + 6 back.
  EXPECT_EQ(NspRingDistance(ring.filter, ring.write), 2u);  // a record is filtered when more than two wait
  EXPECT_EQ(NspRingDistance(ring.detect, ring.filter), length + 4);
  EXPECT_EQ(NspRingDistance(ring.output, ring.detect), length + 6);
  EXPECT_EQ(NspDetectionLag(NSP_MAX_SPIKE_LENGTH), NSP_MAX_SPIKE_LENGTH + 4u);  // a late manual spike's waveform
  EXPECT_EQ(NspOutputLag(NSP_MAX_SPIKE_LENGTH), NSP_MAX_SPIKE_LENGTH + 6u);
  // A lane triggering automatically reaches further only as far as its windows do.
  struct Case {
    uint32_t options, length, detection, output;
  };
  const Case cases[] = {
      {qzSPKOPT_EXTRACT | qzSPKOPT_AUTOTHRESHOLD, 16, 22, 64},
      {qzSPKOPT_EXTRACT | qzSPKOPT_AUTOTHRESHOLD | 0x1000, 16, 80, 64},  // two-template space
      {qzSPKOPT_EXTRACT | qzSPKOPT_AUTOTHRESHOLD | 0x1000, 118, 122, 124},
      {qzSPKOPT_AUTOTHRESHOLD, 16, 20, 22},  // no spikes on that lane
  };
  const uint32_t kept = nspmem->chan[5].spkopts;
  for (const Case& c : cases) {
    nspmem->chan[5].spkopts = c.options;
    NspNoteSpikeOptions();
    EXPECT_EQ(NspDetectionLag(c.length), c.detection) << c.options << " " << c.length;
    EXPECT_EQ(NspOutputLag(c.length), c.output) << c.options << " " << c.length;
  }
  nspmem->chan[5].spkopts = kept;
  NspNoteSpikeOptions();
  EXPECT_EQ(nspmem->clock, uint64_t(ring.output));
  // Heartbeats every 300 samples.
  const auto heartbeats = SentOf(qzTYPE_HEARTBEAT);
  ASSERT_EQ(heartbeats.size(), 2u);
  EXPECT_EQ(heartbeats[0].header.time, 0u);
  EXPECT_EQ(heartbeats[1].header.time, 300u);
}

TEST_F(Core, RunLevelEightyEndsTheLoopAndSeventyNineDoesNot) {
  SetRunLevel(79);
  EXPECT_TRUE(NspLoopPass());
  SetRunLevel(80);
  EXPECT_FALSE(NspLoopPass());
  SetRunLevel(30);
  g_bStopRequested = true;  // what the interrupt handler does
  EXPECT_FALSE(NspLoopPass());
  EXPECT_EQ(nspmem->sysinfo.runlevel, 80u);
  g_bStopRequested = false;
}

TEST_F(Core, ANearlyFullRingIsNoticedOnlyAtNewHighsAndNotTooOften) {
  SetRunLevel(50);
  nspmem->clock = 10000;
  nspmem->ring.output = nspmem->ring.detect = nspmem->ring.filter = 0;
  auto passWithBacklog = [&](uint32_t backlog) {
    NspStoreWriteIndex(nspmem->ring.output + backlog);
    NspLoopPass();
    size_t notices = 0;
    for (const auto& p : SentOf(qzTYPE_LOG_REPORT))
      if (std::string(p.As<qzPKT_LOG>().desc) == "Buffer overflow!") ++notices;
    return notices;
  };
  EXPECT_EQ(passWithBacklog(7992), 0u);  // not above 7,992
  EXPECT_EQ(passWithBacklog(8000), 1u);
  EXPECT_EQ(passWithBacklog(8050), 0u);  // a new high, but too soon
  nspmem->clock += 4000;
  EXPECT_EQ(passWithBacklog(8040), 0u);  // late enough, but no new high
  EXPECT_EQ(passWithBacklog(8100), 1u);
}

TEST_F(Core, ARecordingWithoutKeepAliveIsReportedStoppedAfter60001Samples) {
  SetRunLevel(30);
  NspShowState("Standby", " ");
  qzPKT_FILECFG cfg{};
  cfg.options = qzFILECFG_RECORDING;
  Request(cfg, qzTYPE_FILECFG_SET);
  EXPECT_EQ(std::string(VfdText()).substr(0, 9), "Recording");
  Sent();
  fileCfgPkt.header.time = 1000;  // the last keep-alive
  nspmem->clock = 60900;  // 59,900 samples later
  proc_heartbeat();
  EXPECT_TRUE(SentOf(qzTYPE_FILECFG_REPORT).empty());
  nspmem->clock = 61200;  // 60,200 samples later
  g_nProcNumber = 0;
  proc_heartbeat();
  const auto reports = SentOf(qzTYPE_FILECFG_REPORT);
  ASSERT_EQ(reports.size(), 1u);
  const auto stopped = reports[0].As<qzPKT_FILECFG>();
  EXPECT_EQ(stopped.options, 3u);
  EXPECT_EQ(stopped.recording, 0u);
  EXPECT_EQ(stopped.extctrl, 1u);
  EXPECT_EQ(std::string(VfdText()), "TAVREL 1 Running" + std::string(24, ' '));
}

TEST_F(Core, TheLineNoisePhaseRunsToFiveHundredAndCopiesTheLastRow) {
  nspmem->ring.lncPhase = 499;
  for (int lane = 0; lane < NSP_LANES; ++lane) nspmem->lncHard[500][lane] = float(lane);
  proc_lnc();
  EXPECT_EQ(nspmem->ring.lncPhase, 500u);
  proc_lnc();
  EXPECT_EQ(nspmem->ring.lncPhase, 0u);
  EXPECT_EQ(nspmem->lncHard[639][271], 271.0f);
  EXPECT_EQ(nspmem->lncHard[501][3], 3.0f);
  nspmem->ring.lncPhase = 639;  // after a hard reset
  proc_lnc();
  EXPECT_EQ(nspmem->ring.lncPhase, 0u);
}

TEST_F(Core, AFullRingIsNeverOverwritten) {
  nspmem->ring.output = 100;
  nspmem->ring.write = 100;
  EXPECT_TRUE(NspRingCanWrite());
  nspmem->ring.write = (100 + NSP_RING_RECORDS - 1 - (2 * 48 + 16) - 1) & NSP_RING_MASK;
  EXPECT_TRUE(NspRingCanWrite());
  nspmem->ring.write = (nspmem->ring.write + 1) & NSP_RING_MASK;
  EXPECT_FALSE(NspRingCanWrite());
}

}  // namespace
