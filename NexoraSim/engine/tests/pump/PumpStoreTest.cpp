// What the pump keeps of each report: stored only when it fits its slot and every index
// lies inside its table, published in every case.
#include "NexoraSim/engine/tests/pump/PumpTesting.h"

#include "NexoraSim/engine/PCAEllipsoidThread.h"
#include "instlib/qzBuffers.h"
#include "instlib/qzSpikeCache.h"

#include <atomic>
#include <cstdio>

#include <cstring>
#include "instlib/qzRecordText.h"

#include <functional>
#include <span>

namespace {

using namespace pumptest;
using instlib::testing::Packet;

template <class T>
std::span<uint8_t> Bytes(T& object) {
  return {reinterpret_cast<uint8_t*>(&object), sizeof object};
}

template <class R>
Packet Report(uint16_t type, std::function<void(R&)> fill, uint16_t chid = qzCHID_CONFIG) {
  R record{};
  fill(record);
  return RecordPacket(record, type, chid);
}

Packet WithDlen(Packet packet, uint16_t dlen) {
  packet.resize(4 + dlen, 0x11111111);
  instlib::testing::Header(packet)->dlen = dlen;
  return packet;
}

struct StoreCase {
  const char* name;
  Packet packet;
  // The slot it lands in when stored, or the table it must leave alone.
  std::function<std::span<uint8_t>(qzCFGBUFF&)> place;
  bool stored;
};

std::vector<StoreCase> StoreCases() {
  auto filter = [](uint32_t n) {
    return Report<qzPKT_FILTINFO>(qzTYPE_FILTINFO_REPORT, [n](auto& r) { r.filter = n; r.desc.hpfreq = 7; });
  };
  auto model = [](uint32_t chan, uint32_t unit) {
    return Report<qzPKT_SS_MODEL>(qzTYPE_SS_MODEL_REPORT, [=](auto& r) { r.chan = chan; r.unit = unit; r.valid = 1; });
  };
  auto noise = [](uint32_t chan) {
    return Report<qzPKT_SS_NOISE_BOUNDARY>(qzTYPE_SS_NOISE_BOUNDARY_REPORT, [=](auto& r) { r.chan = chan; });
  };
  auto bank = [](uint32_t n) { return Report<qzPKT_BANKINFO>(qzTYPE_BANKINFO_REPORT, [=](auto& r) { r.bank = n; }); };
  auto ntrode = [](uint32_t n) {
    return Report<qzPKT_NTRODEINFO>(qzTYPE_NTRODEINFO_REPORT, [=](auto& r) { r.ntrode = n; r.site = 1; });
  };
  auto group = [](uint32_t n) {
    return Report<qzPKT_GROUPINFO>(qzTYPE_GROUPINFO_REPORT, [=](auto& r) { r.group = n; r.period = 30; });
  };
  auto channel = [](uint32_t chan, uint16_t dlen) {
    Packet p = Report<qzPKT_CHANINFO>(qzTYPE_CHANINFO_LABEL_REPORT, [=](auto& r) { r.chan = chan; r.userflags = 9; });
    return WithDlen(p, dlen);
  };
  const uint16_t chanDlen = (sizeof(qzPKT_CHANINFO) - 16) / 4;
  return {
      {"Filter5", filter(5), [](qzCFGBUFF& c) { return Bytes(c.filtinfo[0][4]); }, true},
      {"Filter0", filter(0), [](qzCFGBUFF& c) { return Bytes(c.filtinfo); }, false},
      {"Filter33", filter(33), [](qzCFGBUFF& c) { return Bytes(c.filtinfo); }, false},
      {"NoiseUnitInRow6", model(3, 255), [](qzCFGBUFF& c) { return Bytes(c.models[3][6]); }, true},
      {"LastRunningChannelModel", model(539, 2), [](qzCFGBUFF& c) { return Bytes(c.models[539][2]); }, true},
      {"ModelBeyondRunningChannels", model(540, 2), [](qzCFGBUFF& c) { return Bytes(c.models); }, false},
      {"ModelOfUnit7", model(3, 7), [](qzCFGBUFF& c) { return Bytes(c.models); }, false},
      {"NoiseBoundaryChannel0", noise(0), [](qzCFGBUFF& c) { return Bytes(c); }, false},
      {"NoiseBoundaryLastChannel", noise(540), [](qzCFGBUFF& c) { return Bytes(c.noiseBoundary[539]); }, true},
      {"NoiseBoundaryPastRunning", noise(541), [](qzCFGBUFF& c) { return Bytes(c.noiseBoundary); }, false},
      {"Bank0", bank(0), [](qzCFGBUFF& c) { return Bytes(c); }, false},
      {"Bank23", bank(23), [](qzCFGBUFF& c) { return Bytes(c); }, false},
      {"Bank22", bank(22), [](qzCFGBUFF& c) { return Bytes(c.bankinfo[0][21]); }, true},
      {"NTrode0", ntrode(0), [](qzCFGBUFF& c) { return Bytes(c); }, false},
      {"NTrode257", ntrode(257), [](qzCFGBUFF& c) { return Bytes(c); }, false},
      {"NTrode256", ntrode(256), [](qzCFGBUFF& c) { return Bytes(c.ntrodeinfo[255]); }, true},
      {"Group0", group(0), [](qzCFGBUFF& c) { return Bytes(c); }, false},
      {"Group8", group(8), [](qzCFGBUFF& c) { return Bytes(c.groupinfo[0][7]); }, true},
      {"Channel540", channel(540, chanDlen), [](qzCFGBUFF& c) { return Bytes(c.chaninfo[539]); }, true},
      {"Channel0", channel(0, chanDlen), [](qzCFGBUFF& c) { return Bytes(c); }, false},
      {"Channel597", channel(597, chanDlen), [](qzCFGBUFF& c) { return Bytes(c); }, false},
      {"ChannelLongerThanItsSlot", channel(7, 252), [](qzCFGBUFF& c) { return Bytes(c.chaninfo); }, false},
  };
}

TEST(PumpStore, ReportsAreStoredOnlyInsideTheirTablesAndAlwaysPublished) {
  PumpBench bench;
  bench.BringUp();
  for (const StoreCase& c : StoreCases()) {
    SCOPED_TRACE(c.name);
    const std::span<uint8_t> place = c.place(bench.Image());
    std::vector<uint8_t> before(place.begin(), place.end());
    if (c.stored) std::memset(place.data(), 0, place.size());
    bench.FromInstrument(c.packet);
    bench.Tick();
    const std::vector<Packet> published = bench.Published();
    ASSERT_EQ(published.size(), 1u);
    Packet expected = published[0];
    if (c.stored) {
      ASSERT_LE(expected.size() * 4, place.size());
      EXPECT_EQ(std::memcmp(place.data(), expected.data(), expected.size() * 4), 0);
    } else {
      EXPECT_TRUE(std::equal(before.begin(), before.end(), place.begin()));
    }
  }
}

TEST(PumpStore, SpikesGoToTheCacheOfTheirChannelWhenTheyFitASlot) {
  PumpBench bench;
  bench.BringUp();
  qzSPKCACHE* cache596 = nullptr;
  qzSPKCACHE* cache7 = nullptr;
  ASSERT_EQ(qzGetSpikeCache(596, &cache596, 0), 0);
  ASSERT_EQ(qzGetSpikeCache(7, &cache7, 0), 0);
  const uint32_t written596 = cache596->spikesWritten;
  const uint32_t written7 = cache7->spikesWritten;

  bench.FromInstrument(instlib::testing::MakePacket(596, 0, 20, {1, 2, 3}));
  bench.FromInstrument(instlib::testing::MakePacket(qzCHID_GROUP, 5, 3, {4, 5, 6}));
  bench.FromInstrument(instlib::testing::MakePacket(7, 0, 100));  // 416 bytes: longer than a slot
  bench.Tick();
  const std::vector<Packet> published = bench.Published();
  ASSERT_EQ(published.size(), 3u);
  EXPECT_EQ(instlib::testing::Header(published[0])->chid, 596);
  EXPECT_EQ(instlib::testing::Header(published[1])->chid, qzCHID_GROUP);
  EXPECT_EQ(instlib::testing::Header(published[2])->chid, 7);
  EXPECT_EQ(cache596->spikesWritten, written596 + 1);
  const uint32_t slot = (cache596->nextSlot + qzSPIKE_SLOTS - 1) % qzSPIKE_SLOTS;
  EXPECT_EQ(std::memcmp(&cache596->spikes[slot], published[0].data(), published[0].size() * 4), 0);
  EXPECT_EQ(cache7->spikesWritten, written7);
}

// Packets from the instrument belong to the instrument that serves them, whatever their
// byte says; packets of the PC keep a valid instrument byte.
TEST(PumpStore, InstrumentByteOfInstrumentAndLoopedBackPackets) {
  PumpBench bench;
  bench.BringUp();
  struct Case {
    bool fromInstrument;
    uint8_t sent;
    uint8_t published;
  };
  for (const Case c : {Case{true, 2, 0}, Case{true, 7, 0}, Case{false, 2, 2}, Case{false, 7, 0}}) {
    Packet p = instlib::testing::MakePacket(qzCHID_CONFIG, 0x6A, 2, {}, 0, c.sent);
    if (c.fromInstrument)
      bench.FromInstrument(p);
    else
      bench.SendLocal(p);
    bench.Tick();
    const std::vector<Packet> published = bench.Published();
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(instlib::testing::Header(published[0])->instrument, c.published);
  }
}

}  // namespace

namespace {

using namespace pumptest;
using instlib::testing::Header;
using instlib::testing::Packet;

TEST(PumpStore, ReportsThatTheMainWindowHearsOf) {
  PumpBench bench;
  bench.BringUp();
  qzCFGBUFF& image = bench.Image();

  // A basis of a channel is stored; mode 3 hands the channel to the ellipsoid worker,
  // which counts a step and restarts the channel's count of cached spikes.
  // (A basis is longer than what the instrument side sends; programs send them.)
  std::atomic<int> pcaSteps{0};
  CPCAEllipsoidThread worker([&] { ++pcaSteps; }, bench.instance.instance());
  bench.pump->SetPcaWorker(&worker);
  qzSPKBUFF* spikes = qzGetSpikeBuffer(0);
  for (uint32_t chan : {5u, 6u}) spikes->cache[chan - 1].spikesWritten = 9;
  qzPKT_FS_BASIS basis{};
  basis.chan = 5;
  basis.mode = 3;
  bench.SendLocal(RecordPacket(basis, qzTYPE_FS_BASIS_REPORT));
  basis.chan = 0;  // names no channel
  bench.SendLocal(RecordPacket(basis, qzTYPE_FS_BASIS_REPORT));
  // A waveform of the first analog output (channel 529), trigger 2.
  image.chaninfo[528].aoutcaps |= qzAOUT_WAVEFORMS;
  qzPKT_AOUT_WAVEFORM wave{};
  wave.chan = 529;
  wave.trigNum = 2;
  bench.FromInstrument(RecordPacket(wave, qzTYPE_AOUT_WAVEFORM_REPORT));
  wave.trigNum = 5;
  bench.FromInstrument(RecordPacket(wave, qzTYPE_AOUT_WAVEFORM_REPORT));
  // A channel selection of instrument 2, looped back from another program.
  qzPKT_CHAN_SELECTION selection{};
  selection.focus = 17;
  Packet selectionPacket = RecordPacket(selection, qzTYPE_CHAN_SELECTION);
  Header(selectionPacket)->instrument = 1;
  bench.SendLocal(selectionPacket);
  bench.Tick();

  EXPECT_EQ(image.basis[4].chan, 5u);
  EXPECT_EQ(pcaSteps.load(), 1);
  EXPECT_EQ(spikes->cache[4].spikesWritten, 0u);
  EXPECT_EQ(spikes->cache[5].spikesWritten, 9u);
  EXPECT_EQ(image.waveform[0][2].chan, 529);
  EXPECT_FALSE(qzIsRecordPresent(image.waveform[0][4]));
  EXPECT_EQ(bench.host.kindCounts, 1u);
  EXPECT_EQ(bench.Status().selection[1].focus, 17u);

  // A playback report: the main configuration is stored and, on a player, the playback
  // control program is started once; an open report is posted.
  bench.pump->SetKindFlags(qzINSTTYPE_PLAYER);
  qzPKT_TAVREL playback{};
  playback.flags = qzTAVREL_KIND_MAIN_CONFIG;
  playback.mode = qzTAVREL_MODE_OPEN;
  for (int k = 0; k < 2; ++k) bench.FromInstrument(RecordPacket(playback, qzTYPE_TAVREL_REPORT));
  bench.Tick();
  EXPECT_TRUE(qzIsRecordPresent(image.tavrel));
  ASSERT_EQ(bench.host.launches.size(), 1u);
  EXPECT_EQ(bench.host.launches[0].program, nexora::kProgramPlayback);
  EXPECT_EQ(bench.host.Posts(nexora::kMsgResetInstruments).size(), 2u);

  // A channel report with another sorting method than the stored one.
  bench.pump->Window().sortingModeChanged = false;
  bench.pump->Window().sortingModeConfirmed = true;
  qzPKT_CHANINFO channel = bench.sim.Image().chaninfo[0];
  channel.spkopts = (channel.spkopts & ~qzSPKOPT_SORT_MASK) | qzSPKOPT_SORT_KMEANS;
  bench.FromInstrument(RecordPacket(channel, qzTYPE_CHANINFO_SPIKE_REPORT));
  bench.Tick();
  EXPECT_TRUE(bench.pump->Window().sortingModeChanged);
  EXPECT_FALSE(bench.pump->Window().sortingModeConfirmed);

  // A system report in the older header format, from an instrument of an older protocol.
  const Packet older = instlib::testing::MakePacket(30000, 0, 2, {}, 0x0612800000000000ull);
  bench.FromInstrument(older);
  bench.Tick();
  const auto posts = bench.host.Posts(nexora::kMsgOldSystemReport);
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].wParam, 0u);
}

// Any program can put a report into the local ring. A processor record of another
// protocol, or a system report in the older header format, ends the main program when
// the instrument sends it; looped back from a program it is only published.
TEST(PumpStore, OnlyTheInstrumentsOwnReportsDriveTheVersionCheck) {
  PumpBench bench;
  bench.BringUp();
  const qzPKT_PROCINFO genuine = bench.Image().procinfo[0];
  qzPKT_PROCINFO forged = genuine;
  forged.version = 0x30001;
  forged.idcode = 0x0807;
  const Packet older = instlib::testing::MakePacket(qzCHID_CONFIG, 0x0612, 2);
  for (bool fromInstrument : {false, true}) {
    SCOPED_TRACE(fromInstrument ? "from the instrument" : "looped back");
    bench.host.posts.clear();
    bench.Published();
    for (const Packet& p : {RecordPacket(forged, qzTYPE_PROCINFO_REPORT), older}) {
      if (fromInstrument) bench.FromInstrument(p);
      else bench.SendLocal(p);
    }
    bench.Tick();
    size_t published = 0;
    for (const Packet& p : bench.Published())
      published += Header(p)->type == qzTYPE_PROCINFO_REPORT || Header(p)->type == 0x0612;
    EXPECT_EQ(published, 2u);
    EXPECT_EQ(bench.host.Posts(nexora::kMsgProcessorReport).size(), fromInstrument ? 1u : 0u);
    EXPECT_EQ(bench.host.Posts(nexora::kMsgOldSystemReport).size(), fromInstrument ? 1u : 0u);
    // The window's check reads the stored record: a forged one never gets there.
    EXPECT_EQ(bench.Image().procinfo[0].version, fromInstrument ? 0x30001u : genuine.version);
  }
}

// A program may announce what the instrument is (a player names itself in the record's
// text): its copy is stored when it keeps the instrument's version and identification
// code, and is never checked.
TEST(PumpStore, ALoopedBackProcessorRecordKeepingTheVersionIsStored) {
  PumpBench bench;
  bench.BringUp();
  const qzPKT_PROCINFO genuine = bench.Image().procinfo[0];
  qzPKT_PROCINFO player = genuine;
  std::snprintf(player.ident, sizeof player.ident, "file player");
  qzPKT_PROCINFO otherCode = player;
  otherCode.idcode = 0x0808;
  std::snprintf(otherCode.ident, sizeof otherCode.ident, "other code");
  bench.host.posts.clear();
  for (const qzPKT_PROCINFO& record : {player, otherCode}) bench.SendLocal(RecordPacket(record, qzTYPE_PROCINFO_REPORT));
  bench.Tick();
  EXPECT_STREQ(bench.Image().procinfo[0].ident, "file player");
  EXPECT_EQ(bench.Image().procinfo[0].idcode, genuine.idcode);
  EXPECT_TRUE(bench.host.Posts(nexora::kMsgProcessorReport).empty());
}

// After a power-up of the hardware, in a system of several instruments, short labels
// are marked with their instrument, and the end of the start-up is posted.
TEST(PumpStore, LabelsAfterAPowerUpInASystemOfSeveralInstruments) {
  PumpBench bench;
  bench.Tick(49);
  bench.pump->Window().lastRunLevel[0] = qzRUNLEVEL_STARTUP;  // as reported from power-up
  bench.instance.SetInstrumentState(2, qzINSTRUMENT_RUNNING);
  bench.Tick(152);
  EXPECT_EQ(bench.host.PostTicks(nexora::kMsgStartupAfterPowerUp), std::vector<uint32_t>{200});
  EXPECT_EQ(qzFieldText(bench.Image().chaninfo[0].label), "NSP1-chan1");
  EXPECT_EQ(qzFieldText(bench.Image().chaninfo[528].label), "NSP1-aout1");
  EXPECT_EQ(bench.Image().chaninfo[0].proc, 1u);
}

}  // namespace
