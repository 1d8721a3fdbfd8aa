/*
 * Checks how the configuration image and the spike cache are filled: their initial values, which
 * records and packets are accepted or refused, and where accepted ones land. The tests call the
 * image functions directly on zeroed buffers and then read the memory back. Channels and tracked
 * objects are numbered from 1 while their arrays start at 0, so many checks look one index lower
 * than the number passed in. Refusals are tested by the return value and often also by what the
 * memory holds afterwards.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "instlib/qzConfigImage.h"
#include "instlib/tests/ZeroedBuffer.h"

namespace {

TEST(ConfigImage, InitialValues) {
  auto cfg = ZeroedBuffer<qzCFGBUFF>();
  qzInitConfigImage(cfg.get());
  EXPECT_EQ(cfg->running, qzRUNNING_MARKER);
  EXPECT_EQ(cfg->rmsMultiplier, 0.0f);  // the main program sets its own at start
  struct Colour {
    uint32_t number, value;
  };
  // Entries 47, 63 and 72 border the ranges 48 to 62 and 73 to 77. Expecting 0 there catches a
  // table written one place off or run past its end.
  const Colour defaults[] = {
      {0, 0},           {47, 0},          {48, 0x000000},   {49, 0x505050}, {50, 0x303030},
      {51, 0xC0C0C0},   {52, 0xA0A0A0},   {53, 0x00A0A0},   {54, 0x0000C0}, {55, 0x0000C0},
      {56, 0xFFFFFF},   {57, 0xC0C0C0},   {58, 0x9933FF},   {59, 0xFFFF00}, {60, 0x00FFFF},
      {61, 0xCC0099},   {62, 0x00FF00},   {63, 0},          {72, 0},        {73, 0x1F314E},
      {74, 0x000000},   {75, 0xC0C0C0},   {76, 0x00FFFF},   {77, 0x00FF00},
  };
  for (const Colour& c : defaults) {
    EXPECT_EQ(cfg->colorTable.colors[c.number], c.value) << "colour " << c.number;
  }
}

// A chid alone does not make a group present: with period 0 the record still counts as absent.
TEST(ConfigImage, GroupNeedsAPeriodToBePresent) {
  qzPKT_GROUPINFO group{};
  group.header.chid = qzCHID_CONFIG;
  EXPECT_FALSE(qzIsRecordPresent(group));
  group.period = 30;
  EXPECT_TRUE(qzIsRecordPresent(group));
}

TEST(ConfigImage, PacketsLongerThanTheirSlotAreNotStored) {
  auto cfg = ZeroedBuffer<qzCFGBUFF>();
  qzPKT_FS_BASIS basis{};
  basis.header.chid = qzCHID_CONFIG;
  basis.chan = 7;
  struct Case {
    uint16_t dlen;
    bool stored;
  };
  const Case cases[] = {
      {qzFsBasisDlen(48), true},
      {qzFsBasisDlen(qzMAX_SPIKE_LENGTH), true},       // exactly the slot
      {qzFsBasisDlen(qzMAX_SPIKE_LENGTH + 1), false},  // one word too many
      {0xFFFF, false},
  };
  for (const Case& c : cases) {
    // Cleared for each case, otherwise a record stored by the case before would make a refused one
    // look present.
    std::memset(&cfg->basis[0], 0, sizeof cfg->basis[0]);
    // The next slot is filled with a pattern so that a copy running over the end shows: its 16-bit
    // chid must still read 0xABAB.
    std::memset(&cfg->basis[1], 0xAB, sizeof cfg->basis[1]);
    basis.header.dlen = c.dlen;
    EXPECT_EQ(qzStoreRecord(cfg->basis[0], &basis), c.stored) << "dlen " << c.dlen;
    EXPECT_EQ(qzIsRecordPresent(cfg->basis[0]), c.stored) << "dlen " << c.dlen;
    EXPECT_EQ(cfg->basis[1].header.chid, 0xABAB) << "neighbour changed, dlen " << c.dlen;
  }
}

TEST(ConfigImage, VideoTrackingTables) {
  auto cfg = ZeroedBuffer<qzCFGBUFF>();
  qzPKT_KINETRA report{};
  std::strcpy(report.name, "cam");
  struct Step {
    uint32_t mode, id, value;
    bool kept;
  };
  // Object ids run from 1 to 20, and id 20 lands in trackObj[19]. Id 0 must be refused because the
  // index id - 1 would wrap around. The refused state report comes last, so the checks after the
  // loop also show that it cleared nothing.
  const Step steps[] = {
      {qzKINETRA_VIDEO_SOURCE, 2, 30000, false},  // only source 1 is kept
      {qzKINETRA_VIDEO_SOURCE, 1, 29970, true},
      {qzKINETRA_TRACK_OBJECT, 20, 0x00050102, true},
      {qzKINETRA_TRACK_OBJECT, 21, 0x00050102, false},
      {qzKINETRA_TRACK_OBJECT, 0, 0x00050102, false},
      {qzKINETRA_STATE, 0, 2, false},
  };
  for (const Step& s : steps) {
    report.mode = s.mode;
    report.id = s.id;
    report.value = s.value;
    EXPECT_EQ(qzStoreKinetra(cfg.get(), report), s.kept) << s.mode << "/" << s.id;
  }
  // The value arrives in thousandths of a frame per second: 29970 is stored as 29.97.
  EXPECT_FLOAT_EQ(cfg->videoSource.fps, 29.97f);
  EXPECT_EQ(qzFieldText(cfg->videoSource.name), "cam");
  EXPECT_EQ(cfg->trackObj[19].type, 0x02);       // low 8 bits of the value
  EXPECT_EQ(cfg->trackObj[19].pointCount, 0x05);  // bits 16 to 23
  EXPECT_TRUE(qzIsRecordPresent(cfg->trackObj[19]));

  // State value 1, unlike the 2 refused above, empties both tables: the video source and the
  // object stored before are absent afterwards.
  report.mode = qzKINETRA_STATE;
  report.value = 1;
  EXPECT_TRUE(qzStoreKinetra(cfg.get(), report));
  EXPECT_FALSE(qzIsRecordPresent(cfg->videoSource));
  EXPECT_FALSE(qzIsRecordPresent(cfg->trackObj[19]));
}

TEST(ConfigImage, ChannelKindCountsAddUpToTheChannels) {
  auto cfg = ZeroedBuffer<qzCFGBUFF>();
  const struct {
    // The rows make 13 channels, numbered on without gaps. Chancaps 0x107 and 0x103 differ only in
    // bit 0x4, which separates front-end from other analog inputs; the low two bits of aoutcaps
    // (0xC7 against 0xC4) separate audio from analog outputs.
    uint32_t chancaps, dinpcaps, aoutcaps, howMany;
  } layout[] = {
      {0x107, 0, 0, 4},     {0x103, 0, 0, 2},      {0x203, 0, 0xC4, 2}, {0x203, 0, 0xC7, 1},
      {0x403, 0x1400, 0, 1}, {0x403, 0x403F, 0, 1}, {0x803, 0, 0, 2},
  };
  uint32_t chan = 0;
  for (const auto& kind : layout) {
    for (uint32_t k = 0; k < kind.howMany; ++k, ++chan) {
      qzPKT_CHANINFO& rec = cfg->chaninfo[chan];
      rec.header.chid = qzCHID_CONFIG;
      rec.chancaps = kind.chancaps;
      rec.dinpcaps = kind.dinpcaps;
      rec.aoutcaps = kind.aoutcaps;
    }
  }
  // Removes the second 0x803 channel, so digitalOut is 1 instead of 2 and the total 12 instead of
  // 13.
  cfg->chaninfo[chan - 1].header.chid = 0;  // absent: not counted, whatever its bits
  cfg->chaninfo[chan + 1].chancaps = 0x107;  // beyond the total: not counted

  const qzCHANCOUNTS counts = qzCountChanKinds(*cfg, chan);
  EXPECT_EQ(counts.frontEnd, 4u);
  EXPECT_EQ(counts.analogIn, 2u);
  EXPECT_EQ(counts.allAnalogIn, 6u);
  EXPECT_EQ(counts.analogOut, 2u);
  EXPECT_EQ(counts.audioOut, 1u);
  EXPECT_EQ(counts.allOut, 3u);
  EXPECT_EQ(counts.digitalIn, 1u);
  EXPECT_EQ(counts.serial, 1u);  // the serial port's digital-input bits do not count twice
  EXPECT_EQ(counts.digitalOut, 1u);
  EXPECT_EQ(counts.total, chan - 1);
}

TEST(SpikeCache, InitialHeaders) {
  auto spk = ZeroedBuffer<qzSPKBUFF>();
  qzInitSpikeCache(spk.get());
  EXPECT_EQ(spk->reserved, 0u);
  EXPECT_EQ(spk->chanCount, 596u);
  EXPECT_EQ(spk->cacheBytes, 115220u);
  EXPECT_EQ(spk->slotCount, 400u);
  // The first two channels and the last: a wrong distance between caches would show at 2, a loop
  // that stops early at 596.
  for (uint32_t chan : {1u, 2u, 596u}) {
    const qzSPKCACHE& cache = spk->cache[chan - 1];
    EXPECT_EQ(cache.chan, chan);
    EXPECT_EQ(cache.slotCount, 400u);
    EXPECT_EQ(cache.slotBytes, 288u);
    EXPECT_EQ(cache.nextSlot, 0u);
    EXPECT_EQ(cache.spikesWritten, 0u);
  }
}

// Builds a spike whose first sample is a mark, so a test can tell which spike a slot holds. The
// chid is 5 throughout, but the store goes by the channel passed to it: a test below files such
// spikes under 596 and 2.
qzPKT_SPIKE Spike(uint16_t dlen, int16_t mark) {
  qzPKT_SPIKE spike{};
  spike.header.chid = 5;
  spike.header.dlen = dlen;
  spike.wave[0] = mark;
  return spike;
}

TEST(SpikeCache, WrapsAfterTheLastSlotAndKeepsCounting) {
  auto spk = ZeroedBuffer<qzSPKBUFF>();
  qzInitSpikeCache(spk.get());
  // 401 spikes go into 400 slots: the last one, mark 400, replaces mark 0 in slot 0 and leaves
  // nextSlot at 1, while spikesWritten goes on to 401.
  for (int i = 0; i < 401; ++i) {
    const qzPKT_SPIKE spike = Spike(qzSpikeDlen(48), static_cast<int16_t>(i));
    ASSERT_TRUE(qzStoreSpike(spk.get(), 5, &spike));
  }
  const qzSPKCACHE& cache = spk->cache[4];
  EXPECT_EQ(cache.spikes[0].wave[0], 400);  // the 401st spike
  EXPECT_EQ(cache.spikes[1].wave[0], 1);
  EXPECT_EQ(cache.spikes[399].wave[0], 399);
  EXPECT_EQ(cache.nextSlot, 1u);
  EXPECT_EQ(cache.spikesWritten, 401u);
  // The caches of channels 4 and 6, on either side, must stay untouched.
  EXPECT_EQ(spk->cache[3].spikesWritten, 0u);
  EXPECT_EQ(spk->cache[5].spikesWritten, 0u);

  qzResetSpikeCount(spk.get(), 5);
  EXPECT_EQ(cache.spikesWritten, 0u);
}

TEST(SpikeCache, RefusesWhatDoesNotFit) {
  auto spk = ZeroedBuffer<qzSPKBUFF>();
  qzInitSpikeCache(spk.get());
  const qzPKT_SPIKE fits = Spike(qzSpikeDlen(qzMAX_SPIKE_LENGTH), 1);
  // One more than the longest length that fits, the smallest excess there is.
  const qzPKT_SPIKE tooLong = Spike(qzSpikeDlen(qzMAX_SPIKE_LENGTH) + 1, 1);
  EXPECT_TRUE(qzStoreSpike(spk.get(), 596, &fits));
  EXPECT_FALSE(qzStoreSpike(spk.get(), 1, &tooLong));
  // 0 and 597 lie just outside the valid channels 1 to 596.
  EXPECT_FALSE(qzStoreSpike(spk.get(), 0, &fits));
  EXPECT_FALSE(qzStoreSpike(spk.get(), 597, &fits));
  // The spike that was too long was aimed at channel 1, so neither its count nor its first slot
  // may have changed.
  EXPECT_EQ(spk->cache[0].spikesWritten, 0u);
  EXPECT_EQ(spk->cache[0].spikes[0].header.chid, 0);
  EXPECT_EQ(spk->cache[595].spikesWritten, 1u);

  // The slot word is shared with every program: a wild value starts over at slot 0.
  spk->cache[1].nextSlot = 12345;
  // Used as it stands, slot 12345 would put the spike about 3.5 million bytes further on, inside
  // another channel's cache.
  EXPECT_TRUE(qzStoreSpike(spk.get(), 2, &fits));
  EXPECT_EQ(spk->cache[1].spikes[0].wave[0], 1);
  EXPECT_EQ(spk->cache[1].nextSlot, 1u);
}

}  // namespace
