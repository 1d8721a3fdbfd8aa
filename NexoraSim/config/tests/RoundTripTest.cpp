// A configuration taken from a running simulated instrument, saved, loaded into a fresh
// instance and sent: the instrument's reports afterwards match the original.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "NexoraSim/config/TCFUtils.h"
#include "NexoraSim/config/tests/TempDir.h"
#include "NexoraSim/engine/tests/pump/PumpTesting.h"

namespace {

using pumptest::PumpBench;
using pumptest::RecordPacket;

// What the main window does once the configuration has arrived.
void CountChannels(PumpBench& bench) {
  qzWriteChanCounts(&bench.Status(), qzCountChanKinds(bench.Image(), qzMAX_CHANS));
}

// Changes the live configuration through the instrument, as the dialogs would.
void ChangeConfiguration(PumpBench& bench) {
  for (uint32_t chan : {1u, 2u, 100u, 512u}) {
    qzPKT_CHANINFO c = bench.Image().chaninfo[chan - 1];
    c.spkthrlevel = -100 - static_cast<int32_t>(chan);
    bench.SendGlobal(RecordPacket(c, qzTYPE_CHANINFO_THRESHOLD_SET));
    std::snprintf(c.label, sizeof c.label, "saved %u", chan);
    bench.SendGlobal(RecordPacket(c, qzTYPE_CHANINFO_LABEL_SET));
  }
  qzPKT_SS_DETECT detect = bench.Image().detect;
  detect.multiplier = 2.5f;
  bench.SendGlobal(RecordPacket(detect, qzTYPE_SS_DETECT_SET));
  qzPKT_SS_STATISTICS statistics = bench.Image().statistics;
  statistics.waveBasisSize = 321;
  bench.SendGlobal(RecordPacket(statistics, qzTYPE_SS_STATISTICS_SET));
  qzPKT_LNC lnc = bench.Image().lnc[0];
  lnc.frequency = 50;
  bench.SendGlobal(RecordPacket(lnc, qzTYPE_LNC_SET));
  qzPKT_FILTINFO filter{};  // a custom filter: the instrument starts without one
  filter.proc = 1;
  filter.filter = 14;
  filter.desc.hpfreq = 123000;
  filter.desc.hporder = 2;
  std::strcpy(filter.desc.label, "saved filter");
  bench.SendGlobal(RecordPacket(filter, qzTYPE_FILTINFO_SET));
  qzPKT_SYSINFO sys = bench.Image().sysinfo;
  sys.spikelen = 64;
  sys.spikepre = 16;
  bench.SendGlobal(RecordPacket(sys, qzTYPE_SYSINFO_SPKLEN_SET));
  qzPKT_SS_NOISE_BOUNDARY noise = bench.Image().noiseBoundary[4];
  noise.chan = 5;
  noise.center[0] = 7.5f;
  bench.SendGlobal(RecordPacket(noise, qzTYPE_SS_NOISE_BOUNDARY_SET));
  bench.Tick(20);
}

// Record equality with the header's time and type left out (reports and sets differ).
template <class R>
bool SameBody(const R& a, const R& b) {
  return a.header.chid == b.header.chid && a.header.instrument == b.header.instrument &&
         std::memcmp(reinterpret_cast<const uint8_t*>(&a) + 16, reinterpret_cast<const uint8_t*>(&b) + 16,
                     sizeof(R) - 16) == 0;
}

TEST(RoundTrip, ASavedConfigurationComesBackThroughTheInstrument) {
  TempDir dir;
  const std::string path = dir.File("roundtrip.tcf");
  auto original = std::make_unique<qzCFGBUFF>();
  {
    PumpBench bench;
    bench.BringUp();
    ChangeConfiguration(bench);
    CountChannels(bench);
    TCFUtils save(false, false, nullptr, nullptr, 0);
    ASSERT_EQ(save.WriteTCF(path.c_str()), tcf::Success);
    *original = bench.Image();
  }
  ASSERT_EQ(original->chaninfo[99].spkthrlevel, -200);

  PumpBench bench;
  bench.BringUp();
  CountChannels(bench);
  ASSERT_NE(bench.Image().chaninfo[99].spkthrlevel, -200);
  TCFUtils load(true, false, nullptr, nullptr, 0);
  ASSERT_EQ(load.ReadTCF(path.c_str(), false), tcf::Success);
  bench.Tick(400);  // a few requests per tick reach the instrument
  const qzCFGBUFF& now = bench.Image();

  int channels = 0;
  for (uint32_t i = 0; i < qzMAX_CHANS; ++i) {
    if (!qzIsRecordPresent(original->chaninfo[i])) continue;
    ++channels;
    EXPECT_TRUE(SameBody(now.chaninfo[i], original->chaninfo[i])) << "channel " << i + 1;
  }
  EXPECT_GT(channels, 500);
  EXPECT_STREQ(now.chaninfo[99].label, "saved 100");
  for (uint32_t f = 12; f < 16; ++f) {
    EXPECT_EQ(std::memcmp(&now.filtinfo[0][f].desc, &original->filtinfo[0][f].desc, sizeof(qzFILTDESC)), 0)
        << "filter " << f + 1;
  }
  EXPECT_EQ(now.filtinfo[0][13].desc.hpfreq, 123000u);
  EXPECT_TRUE(SameBody(now.detect, original->detect));
  EXPECT_TRUE(SameBody(now.artifReject, original->artifReject));
  EXPECT_TRUE(SameBody(now.statistics, original->statistics));
  EXPECT_TRUE(SameBody(now.lnc[0], original->lnc[0]));
  EXPECT_TRUE(SameBody(now.adaptinfo[0], original->adaptinfo[0]));
  EXPECT_EQ(now.sysinfo.spikelen, 64u);
  EXPECT_EQ(now.sysinfo.spikepre, 16u);
  for (uint32_t i = 0; i < qzTCF_NOISE_BOUNDARIES; ++i) {
    if (original->noiseBoundary[i].chan == 0) continue;
    EXPECT_TRUE(SameBody(now.noiseBoundary[i], original->noiseBoundary[i])) << "noise boundary " << i + 1;
  }
  // The saved status carries the file's marks: both adaptive steps at 99 minutes and the
  // unit count not adapting.
  EXPECT_EQ(now.status.cntlUnitStats.mode, original->status.cntlUnitStats.mode);
  EXPECT_EQ(now.status.cntlUnitStats.timeOutMinutes, original->status.cntlUnitStats.timeOutMinutes);
  EXPECT_EQ(now.status.cntlNumUnits.mode, 0u);
}

}  // namespace
