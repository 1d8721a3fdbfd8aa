// The configuration image, status buffer and spike cache of a real instance, seen from
// the main program that created it and from attached programs in other processes.
#include <cstring>

#include <gtest/gtest.h>

#include "instlib/qzBuffers.h"
#include "instlib/testing/ChildProcess.h"
#include "platform/kernel/testing/TestEnvironment.h"

namespace {

using instlib::testing::ChildProcess;
using instlib::testing::RunInChild;

// The test process creates instance 0 and stays its creator for the whole test, which is what
// entitles it to the writable configuration image. The env member is built before SetUp and
// destroyed after TearDown, so the instance opens and closes while the environment still stands.
class InstanceBuffers : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(qzOpen(1, 0), 0); }
  void TearDown() override { qzClose(1, 0); }
  platform::testing::TestEnvironment env;
};

// Runs a check in an attached program; its result is the child's exit status.
int InAttachedProgram(std::function<int()> check) {
  // A failed expectation recorded in the child would not reach this process, so checks return a
  // number: 0 for success, another for the step that failed. 100 is kept for a failed attach, so
  // checks must use other numbers.
  return RunInChild([check] {
    if (qzOpen(0, 0) != 0) return 100;
    const int result = check();
    qzClose(0, 0);
    return result;
  });
}

// Adds up the presence results of single records, then those per instrument, per channel and in
// the remaining tables. A record kind left out of these sums could be present in a new instance
// without the test below noticing.
int CountPresent(const qzCFGBUFF& cfg) {
  int present = qzIsRecordPresent(cfg.sysinfo) + qzIsRecordPresent(cfg.detect) +
                qzIsRecordPresent(cfg.artifReject) + qzIsRecordPresent(cfg.statistics) +
                qzIsRecordPresent(cfg.status) + qzIsRecordPresent(cfg.tavrel) +
                qzIsRecordPresent(cfg.videoSource) + qzIsRecordPresent(cfg.fileinfo);
  for (uint32_t i = 0; i < qzMAX_INSTRUMENTS; ++i) {
    present += qzIsRecordPresent(cfg.procinfo[i]) + qzIsRecordPresent(cfg.adaptinfo[i]) +
               qzIsRecordPresent(cfg.refelecinfo[i]) + qzIsRecordPresent(cfg.lnc[i]);
    for (const auto& bank : cfg.bankinfo[i]) present += qzIsRecordPresent(bank);
    for (const auto& group : cfg.groupinfo[i]) present += qzIsRecordPresent(group);
    for (const auto& filter : cfg.filtinfo[i]) present += qzIsRecordPresent(filter);
  }
  for (uint32_t i = 0; i < qzMAX_CHANS; ++i) {
    present += qzIsRecordPresent(cfg.chaninfo[i]) + qzIsRecordPresent(cfg.basis[i]) +
               qzIsRecordPresent(cfg.noiseBoundary[i]);
    for (const auto& model : cfg.models[i]) present += qzIsRecordPresent(model);
  }
  for (const auto& ntrode : cfg.ntrodeinfo) present += qzIsRecordPresent(ntrode);
  for (const auto& output : cfg.waveform)
    for (const auto& wave : output) present += qzIsRecordPresent(wave);
  for (const auto& object : cfg.trackObj) present += qzIsRecordPresent(object);
  return present;
}

TEST_F(InstanceBuffers, ANewInstanceHoldsNoRecordAndTheDefaultColours) {
  const int attached = InAttachedProgram([] {
    const qzCFGBUFF* cfg = qzGetCfgBuffer(0);
    if (CountPresent(*cfg) != 0) return 1;
    for (uint32_t instrument = 1; instrument <= 3; ++instrument) {
      if (qzGetChanSelection(nullptr, instrument, 0) != qzRESULT_NO_RECORD) return 2;
    }
    const qzCOLORTABLE* colours = nullptr;
    if (qzGetColorTable(&colours, 0) != 0) return 3;
    // Both pointers belong to this process's own mapping, so their distance does not depend on
    // where the image is mapped. It shows that the table returned lies inside the image, 136 bytes
    // from its start, and is not a copy elsewhere.
    if (reinterpret_cast<const uint8_t*>(colours) - reinterpret_cast<const uint8_t*>(cfg) != 136) return 4;
    if (std::memcmp(colours, &qzDefaultColorTable, sizeof *colours) != 0) return 5;
    if (cfg->running != qzRUNNING_MARKER) return 6;
    if (qzGetWritableCfgBuffer(0) != nullptr) return 7;  // only the creator writes
    qzSPKCACHE* cache = nullptr;
    // 596 is the highest channel with a cache, as 597 is refused in the next test. Its cache must
    // carry its channel number before any spike is stored.
    if (qzGetSpikeCache(596, &cache, 0) != 0 || cache->chan != 596 || cache->spikesWritten != 0) return 8;
    return 0;
  });
  EXPECT_EQ(attached, 0);
  EXPECT_EQ(qzGetChanSelection(nullptr, 1, 0), qzRESULT_NO_RECORD);
  // Instruments count from 1 to 3, so 0 and 4 are the nearest numbers outside. They must give a
  // different answer from a valid instrument that merely has no record yet.
  EXPECT_EQ(qzGetChanSelection(nullptr, 0, 0), qzRESULT_BAD_PROCESSOR);
  EXPECT_EQ(qzGetChanSelection(nullptr, 4, 0), qzRESULT_BAD_PROCESSOR);
}

TEST_F(InstanceBuffers, SpikeCacheWrapsAndKeepsCounting) {
  qzSPKBUFF* spk = qzGetSpikeBuffer(0);
  qzPKT_SPIKE spike{};
  spike.header.dlen = qzSpikeDlen(48);
  spike.header.chid = 9;
  // The cache has 400 slots, and spike i goes to slot (i - 1) % 400. Spike 400 fills slot 399 and
  // spike 401 returns to slot 0, leaving spike 2 in slot 1 as the oldest. The total goes on to 401
  // while nextSlot wraps to 1.
  for (int i = 1; i <= 401; ++i) {
    spike.wave[0] = static_cast<int16_t>(i);
    ASSERT_TRUE(qzStoreSpike(spk, 9, &spike));
  }
  const int attached = InAttachedProgram([] {
    qzSPKCACHE* cache = nullptr;
    if (qzGetSpikeCache(9, &cache, 0) != 0) return 1;
    if (cache->spikes[0].wave[0] != 401) return 2;  // the 401st overwrote slot 0
    if (cache->spikes[1].wave[0] != 2) return 3;
    if (cache->spikesWritten != 401 || cache->nextSlot != 1) return 4;
    return 0;
  });
  EXPECT_EQ(attached, 0);

  qzSPKCACHE* cache = nullptr;
  EXPECT_EQ(qzGetSpikeCache(0, &cache, 0), qzRESULT_BAD_CHANNEL);
  EXPECT_EQ(qzGetSpikeCache(597, &cache, 0), qzRESULT_BAD_CHANNEL);
  // A refused channel must leave the caller's pointer as it was.
  EXPECT_EQ(cache, nullptr);
}

TEST_F(InstanceBuffers, APacketTooLongForItsSlotIsNotStored) {
  qzCFGBUFF* cfg = qzGetWritableCfgBuffer(0);
  ASSERT_NE(cfg, nullptr);
  qzPKT_CHANINFO rec{};
  rec.header.chid = qzCHID_CONFIG;
  rec.header.type = 0x40;
  rec.chan = 3;
  // One word over the limit is enough for a refusal. Channel 3 belongs at index 2, as channels
  // count from 1 and the array from 0.
  rec.header.dlen = qzCHANSET_DLEN + 1;
  EXPECT_FALSE(qzStoreRecord(cfg->chaninfo[2], &rec));
  rec.chan = 4;
  // The exact limit is still accepted. Using another slot leaves the refused one untouched, so the
  // attached program can check both outcomes.
  rec.header.dlen = qzCHANSET_DLEN;
  EXPECT_TRUE(qzStoreRecord(cfg->chaninfo[3], &rec));

  qzPKT_SPIKE spike{};
  spike.header.dlen = qzSpikeDlen(qzMAX_SPIKE_LENGTH) + 1;
  EXPECT_FALSE(qzStoreSpike(qzGetSpikeBuffer(0), 3, &spike));

  const int attached = InAttachedProgram([] {
    const qzCFGBUFF* image = qzGetCfgBuffer(0);
    if (qzIsRecordPresent(image->chaninfo[2])) return 1;
    if (!qzIsRecordPresent(image->chaninfo[3]) || image->chaninfo[3].chan != 4) return 2;
    qzSPKCACHE* cache = nullptr;
    qzGetSpikeCache(3, &cache, 0);
    return cache->spikesWritten == 0 ? 0 : 3;
  });
  EXPECT_EQ(attached, 0);
}

TEST_F(InstanceBuffers, TwoProgramsClaimWorkspaceEntriesAtOnce) {
  // Each program tries to claim seven entries as fast as it can; the table has ten.
  // The recording-blocked counter, raised once by each, starts them together. They end
  // without closing the instance (which would give back what they hold), and nobody
  // looks for ended programs here: their entries and shares stay for the test to see.
  auto claimer = [](uint32_t app) {
    return [app] {
      if (qzOpen(0, 0) != 0) return 100;
      qzSTATUSBUFF* status = qzGetStatusBuffer(0);
      qzRaiseRecordingBlock(status);
      ChildProcess::SignalReady();
      // Spins without sleeping so that both programs leave the loop almost together and their
      // claims overlap. The counter cannot fall back below 2 meanwhile, since neither program
      // lowers it.
      while (qzGetRecordingBlock(status) < 2) {
      }  // both programs are ready
      int claimed = 0;
      // Entry number 0 asks for a free entry instead of naming one, and a result of 0 means that
      // none was left.
      for (int i = 0; i < 7; ++i) claimed += qzSetWorkspaceWindow(status, 0, app, 0, -1, -1, -1, -1) != 0;
      return claimed;
    };
  };
  ChildProcess first(claimer(101));
  ChildProcess second(claimer(102));
  ASSERT_TRUE(first.WaitReady());
  ASSERT_TRUE(second.WaitReady());
  const int claimedByFirst = first.Wait();
  const int claimedBySecond = second.Wait();
  // The 14 attempts compete for 10 entries, so the split may be 7 and 3 or 5 and 5, but the sum is
  // fixed. A larger sum would mean that both programs were given the same entry.
  EXPECT_EQ(claimedByFirst + claimedBySecond, 10);

  const qzSTATUSBUFF* status = qzGetStatusBuffer(0);
  int entriesOfFirst = 0;
  for (uint32_t n = 1; n <= 10; ++n) {
    uint32_t app = 0;
    // Entries count from 1, and a lookup returns the entry's own number when it is taken.
    EXPECT_EQ(qzGetWorkspaceWindow(status, n, &app, nullptr, nullptr, nullptr, nullptr, nullptr), n);
    EXPECT_TRUE(app == 101 || app == 102) << "entry " << n << " app " << app;
    entriesOfFirst += app == 101;
  }
  // The table must agree with what the program counted for itself. As the claims add up to 10,
  // this settles the second program's share too.
  EXPECT_EQ(entriesOfFirst, claimedByFirst);

  qzSTATUSBUFF* shared = qzGetStatusBuffer(0);
  EXPECT_EQ(qzGetRecordingBlock(shared), 2);  // each program raised it once
  qzLowerRecordingBlock(shared);
  qzLowerRecordingBlock(shared);
  // Two calls bring the counter from 2 to 0, and a third must leave it at 0 instead of wrapping
  // below.
  EXPECT_EQ(qzLowerRecordingBlock(shared), 0);
}

// Does without the fixture, whose SetUp would open the instance. Channel 1 and instrument 1 are
// valid numbers, so the answers cannot be mistaken for range errors.
TEST(InstanceBuffersClosed, AccessorsAnswerNotOpen) {
  platform::testing::TestEnvironment env;
  EXPECT_EQ(qzGetCfgBuffer(0), nullptr);
  EXPECT_EQ(qzGetStatusBuffer(0), nullptr);
  EXPECT_EQ(qzGetSpikeBuffer(0), nullptr);
  qzSPKCACHE* cache = nullptr;
  EXPECT_EQ(qzGetSpikeCache(1, &cache, 0), qzRESULT_NOT_OPEN);
  const qzCOLORTABLE* colours = nullptr;
  EXPECT_EQ(qzGetColorTable(&colours, 0), qzRESULT_NOT_OPEN);
  EXPECT_EQ(qzGetChanSelection(nullptr, 1, 0), qzRESULT_NOT_OPEN);
}

}  // namespace
