// Recordings driven by scripted packets: starts, pauses and resumes, gaps in time, two
// instruments and the multi-instrument form, read back with a small reader of the
// continuous files' data packets.

#include <gtest/gtest.h>

#include <map>

#include "File/writers/NevFile.h"
#include "File/writers/tests/WriterTestSupport.h"

namespace filewriters::testing {
namespace {

// Feeds hand-timed packets to the continuous and event writers and compares the files they leave
// with exact expected contents. Configuration changes come before the writer is built; the test
// then opens it on a base path in a private folder, writes, and reads back through ReadDataPackets
// or at raw offsets. Where the finished files matter, the writer lives in an inner block, so that
// its destructor has run before they are read. The two flush tests read while it is still open.
struct DataPacket {
  uint64_t time;
  uint32_t frames;
  std::vector<int16_t> samples;
  bool operator==(const DataPacket&) const = default;
};

std::ostream& operator<<(std::ostream& os, const DataPacket& p) {
  os << "{t=" << p.time << " frames=" << p.frames << " samples:";
  for (auto s : p.samples) os << ' ' << s;
  return os << '}';
}

// Reads the data packets of a 2.2+ continuous file.
std::vector<DataPacket> ReadDataPackets(const std::string& path) {
  Bytes f{ReadFile(path)};
  // A file that is missing or shorter than the 314-byte fixed header gives an empty list, so the
  // comparison fails instead of reading out of range.
  if (f.data.size() < 314) return {};
  const bool v30 = f.data[8] == 3;
  const size_t channels = f.U32(310);
  std::vector<DataPacket> packets;
  // The header's own length, at offset 10, says where the packets begin: 314 + 66 = 380 for one
  // channel. A wrong marker is reported but does not stop the walk, and a packet cut short ends in
  // the exception thrown by Bytes::Get.
  for (size_t at = f.U32(10); at < f.data.size();) {
    EXPECT_EQ(f.data[at], 1) << "packet marker at " << at;
    // A packet opens with the marker byte, a time of 4 bytes (8 in 3.0) and a 4-byte frame count,
    // hence 9 or 13 bytes before the first sample.
    DataPacket p{v30 ? f.Get(at + 1, 8) : f.U32(at + 1), f.U32(at + (v30 ? 9 : 5)), {}};
    at += v30 ? 13 : 9;
    for (size_t s = 0; s < p.frames * channels; ++s, at += 2) p.samples.push_back(static_cast<int16_t>(f.U16(at)));
    packets.push_back(p);
  }
  return packets;
}

class Scenario : public ::testing::Test {
 protected:
  // Groups 2 (period 30, channels 1 and 2) and 5 (period 1, channel 3) of instrument 1.
  void SetUp() override {
    for (unsigned g : {2u, 5u}) recorder.groupPresent[g - 1] = recorder.groupRecorded[g - 1] = true;
    config.AddGroup(1, 2, 30, {1, 2});
    config.AddGroup(1, 5, 1, {3});
  }
  TableConfig config;
  RecorderState recorder;
  TempFolder folder;
};

TEST_F(Scenario, PauseAndResumeStartNewDataPacketsAtTheFirstWrittenSample) {
  for (FileVersion v : {FileVersion::V22, FileVersion::V23, FileVersion::V30}) {
    const std::string base = folder / ("run" + std::to_string(int(v)));
    {
      auto w = MakeWriter(v, recorder, config);
      ASSERT_TRUE(w->Open(base));
      EXPECT_EQ(w->GetSectionCount(), 0u);
      // Group 2 starts the recording; group 5's first written sample comes a tick later.
      EXPECT_TRUE(w->WriteContinuous(GroupPacket(3000, 2, 2, 10)));
      EXPECT_TRUE(w->WriteContinuous(GroupPacket(3001, 5, 1, 50)));
      EXPECT_TRUE(w->WriteContinuous(GroupPacket(3002, 5, 1, 51)));
      EXPECT_EQ(w->GetSectionCount(), 1u);
      w->Pause();
      // Refused while paused. The value 99 is in no expected packet, so a sample that slipped
      // through would show.
      EXPECT_FALSE(w->WriteContinuous(GroupPacket(3030, 2, 2, 99)));
      EXPECT_FALSE(w->WriteContinuous(GroupPacket(3003, 5, 1, 99)));
      w->Resume();
      // Each group's packet takes the time of its own first sample after the resume, 3104 and
      // 3120, while the two together count as one new section.
      EXPECT_TRUE(w->WriteContinuous(GroupPacket(3104, 5, 1, 52)));
      EXPECT_TRUE(w->WriteContinuous(GroupPacket(3120, 2, 2, 20)));
      EXPECT_EQ(w->GetSectionCount(), 2u);
    }
    EXPECT_EQ(ReadDataPackets(base + ".ns2"),
              (std::vector<DataPacket>{{3000, 1, {10, 11}}, {3120, 1, {20, 21}}}));
    EXPECT_EQ(ReadDataPackets(base + ".ns5"),
              (std::vector<DataPacket>{{3001, 2, {50, 51}}, {3104, 1, {52}}}));
  }
}

TEST_F(Scenario, OpenPacketCountNamesTheFramesOnDisk) {
  std::vector<uint16_t> list(32);
  for (unsigned c = 0; c < list.size(); ++c) list[c] = static_cast<uint16_t>(c + 1);
  // Replaces the fixture's group 5 with 32 channels, so a frame is 64 bytes.
  config.AddGroup(1, 5, 1, list);
  const unsigned frames = 20000;  // 1.28 MB: one buffer has gone out on its own
  CNevFile23 w(recorder, config);
  ASSERT_TRUE(w.Open(folder / "run"));
  for (uint64_t t = 1; t <= frames; ++t) w.WriteContinuous(GroupPacket(t, 5, 32, 0));
  const size_t headers = 314 + 66 * 32;
  // Nothing is written to these two files after the opening, so their sizes hold for both byte
  // totals below.
  const size_t nevBytes = ReadFile(folder / "run.nev").size();
  const size_t ns2Bytes = ReadFile(folder / "run.ns2").size();
  EXPECT_GE(nevBytes, 336u);  // the headers went out at the opening
  EXPECT_EQ(ns2Bytes, 314u + 2 * 66);
  // Bytes accepted count at once, whether they are on disk yet or not.
  EXPECT_EQ(w.GetBytesWritten(), headers + 9 + 64 * frames + nevBytes + ns2Bytes);
  Bytes open{ReadFile(folder / "run.ns5")};
  ASSERT_GT(open.data.size(), headers + 9);
  // The rest is still in the buffer. The frame count at headers + 5, behind the marker and the
  // 4-byte time, must match what the disk holds at this moment, so that the file can be read even
  // while its packet is open.
  EXPECT_LT(open.data.size(), headers + 9 + 64 * frames);
  EXPECT_EQ((open.data.size() - headers - 9) % 64, 0u) << "only whole frames go out";
  EXPECT_EQ(open.U32(headers + 5), (open.data.size() - headers - 9) / 64);
  w.FlushIfDue(0);
  Bytes flushed{ReadFile(folder / "run.ns5")};
  EXPECT_EQ(flushed.data.size(), headers + 9 + 64 * frames);
  EXPECT_EQ(flushed.U32(headers + 5), frames);
  w.Pause();
  Bytes ended{ReadFile(folder / "run.ns5")};
  EXPECT_EQ(ended.U32(headers + 5), frames);
  EXPECT_EQ(ended.data.size(), headers + 9 + 64 * frames);
  EXPECT_EQ(w.GetBytesWritten(), ended.data.size() + nevBytes + ns2Bytes);
}

TEST_F(Scenario, FlushIfDueWritesEveryFileOutOnItsPeriod) {
  config.pca = true;
  config.AddSpikeChannel(1);
  const std::string base = folder / "run";
  CNevFile30 w(recorder, config);
  ASSERT_TRUE(w.Open(base));
  const std::string names[] = {".nev", ".pca", ".ns2", ".ns5"};
  std::map<std::string, size_t> opened;
  for (const auto& n : names) opened[n] = ReadFile(base + n).size();
  EXPECT_GE(opened[".nev"], 336u);
  EXPECT_EQ(opened[".ns5"], 314u + 66);
  auto writeSome = [&](uint64_t k) {
    w.WriteContinuous(GroupPacket(100 + k, 5, 1, 1));
    w.WriteContinuous(GroupPacket(30 * k, 2, 2, 1));
    // The 96 bytes are 48 samples of 2 bytes, the configured spike length. For k = 1 the spike is
    // at 30 and the clock then goes to 630, which releases it.
    w.WriteSpike(TestPacket(30 * k, 1, 1, 16 + 96));
    w.AdvanceClock(0, 30 * k + 600);  // a heartbeat two ticks on: the spike's time has come
  };
  constexpr int64_t kSecond = 1000000000;
  writeSome(1);
  w.FlushIfDue(5 * kSecond);  // the first call writes out
  for (const auto& n : names) EXPECT_GT(ReadFile(base + n).size(), opened[n]) << n;
  std::map<std::string, size_t> first;
  for (const auto& n : names) first[n] = ReadFile(base + n).size();
  writeSome(2);
  w.FlushIfDue(5 * kSecond + CNevFile::kFlushPeriodNs - 1);  // not yet due
  for (const auto& n : names) EXPECT_EQ(ReadFile(base + n).size(), first[n]) << n;
  w.FlushIfDue(5 * kSecond + CNevFile::kFlushPeriodNs);
  for (const auto& n : names) EXPECT_GT(ReadFile(base + n).size(), first[n]) << n;
  EXPECT_LE(CNevFile::kFlushPeriodNs, kSecond);
  // Read with the writer still open: 101 and 102 follow each other, so two flushes must leave one
  // packet with a count of 2.
  EXPECT_EQ(ReadDataPackets(base + ".ns5"), (std::vector<DataPacket>{{101, 2, {1, 1}}}));
}

TEST_F(Scenario, GapsSplitDataPacketsFrom23On) {
  struct Case {
    FileVersion version;
    std::vector<DataPacket> expected;
    uint64_t sections;
  };
  // Times 100, 101, 103 (one sample missing), 102 (backwards), 103.
  const std::vector<Case> cases = {
      {FileVersion::V22, {{100, 5, {1, 2, 3, 4, 5}}}, 1},
      {FileVersion::V23, {{100, 2, {1, 2}}, {103, 1, {3}}, {102, 2, {4, 5}}}, 3},
      {FileVersion::V30, {{100, 2, {1, 2}}, {103, 1, {3}}, {102, 2, {4, 5}}}, 3},
  };
  for (const Case& c : cases) {
    const std::string base = folder / ("gap" + std::to_string(int(c.version)));
    {
      auto w = MakeWriter(c.version, recorder, config);
      ASSERT_TRUE(w->Open(base));
      int16_t value = 1;
      for (uint64_t t : {100, 101, 103, 102, 103}) w->WriteContinuous(GroupPacket(t, 5, 1, value++));
      EXPECT_EQ(w->GetSectionCount(), c.sections);
    }
    EXPECT_EQ(ReadDataPackets(base + ".ns5"), c.expected) << int(c.version);
  }
}

TEST_F(Scenario, MultiInstrumentToleranceNearTheClockStartDoesNotWrap) {
  // 2.3 with the multi-instrument flag tolerates 35,000 periods either way.
  config.multi = true;
  {
    CNevFile23 w(recorder, config);
    ASSERT_TRUE(w.Open(folder / "run"));
    int16_t value = 1;
    // Stepping back from 10 to 5 puts the lower bound of the tolerance below zero, where unsigned
    // arithmetic would wrap and split the packet. 20000 is within 35,000 of 5 and stays; 60000 is
    // about 40,000 past 20000 and starts a new packet.
    for (uint64_t t : {10, 5, 20000, 60000}) w.WriteContinuous(GroupPacket(t, 5, 1, value++));
  }
  EXPECT_EQ(ReadDataPackets(folder / "Hub1-run.ns5"),
            (std::vector<DataPacket>{{10, 3, {1, 2, 3}}, {60000, 1, {4}}}));
}

TEST_F(Scenario, MultiInstrument30WritesOneFramePerPacket) {
  config.multi = true;
  config.procChannels = {28, 8, 8};
  {
    CNevFile30 w(recorder, config);
    ASSERT_TRUE(w.Open(folder / "run"));
    // Times are in nanoseconds here: 33,333 apart is one sample at 30 kHz, so these frames follow
    // without a gap and still get a packet each.
    for (uint64_t t : {1000000, 1033333, 1066666}) w.WriteContinuous(GroupPacket(t, 5, 1, 7));
    w.Pause();
    w.Resume();
    w.WriteContinuous(GroupPacket(2000000, 5, 1, 8));
  }
  // A processor of 28 channels is named "NSP-"; every frame carries its own header.
  EXPECT_EQ(ReadDataPackets(folder / "NSP-run.ns5"),
            (std::vector<DataPacket>{{1000000, 1, {7}}, {1033333, 1, {7}}, {1066666, 1, {7}}, {2000000, 1, {8}}}));
  Bytes f{ReadFile(folder / "NSP-run.ns5")};
  EXPECT_EQ(f.U32(290), 1000000000u);
}

TEST_F(Scenario, TwoInstrumentsGetPrefixesOffsetIdsAndTheirOwnEvents) {
  config.running = {true, true, false};
  config.procChannels = {40, 40, 0};
  config.AddGroup(2, 2, 30, {});  // defined, but no channel sampled: no file
  config.AddGroup(2, 5, 1, {1, 2});
  config.AddSpikeChannel(3, 1);
  config.AddSpikeChannel(41, 2);
  config.pca = true;
  {
    CNevFile23 w(recorder, config);
    ASSERT_TRUE(w.Open(folder / "session"));
    EXPECT_EQ(w.GetFileName(), folder / "session");
    // Packets count instruments from 0, so the last argument 1 means instrument 2. No clock
    // advance follows, so the spike has to reach the file by the time the writer is gone.
    TestPacket spike(5, 1, 1, 16 + 96, 1);
    w.WriteSpike(spike);
    w.WriteContinuous(GroupPacket(5, 5, 2, 30, 1));
    w.WriteContinuous(GroupPacket(5, 5, 1, 10, 0));
  }
  Bytes nsp2{ReadFile(folder / "NSP2-session.ns5")};
  ASSERT_GE(nsp2.data.size(), 314u + 2 * 66);
  // Local channels 1 and 2 are stored as 41 and 42, past the 40 channels of instrument 1. The
  // 66-byte channel records start at 314, with the id 2 bytes in.
  EXPECT_EQ(nsp2.U16(314 + 2), 41);
  EXPECT_EQ(nsp2.U16(380 + 2), 42);
  EXPECT_EQ(ReadDataPackets(folder / "NSP2-session.ns5"), (std::vector<DataPacket>{{5, 1, {30, 31}}}));
  EXPECT_EQ(ReadDataPackets(folder / "NSP1-session.ns5"), (std::vector<DataPacket>{{5, 1, {10}}}));
  EXPECT_FALSE(Exists(folder / "NSP2-session.ns2"));
  // Each event file lists its own instrument's spike channels; the spike went to instrument 2.
  Bytes nev1{ReadFile(folder / "NSP1-session.nev")};
  Bytes nev2{ReadFile(folder / "NSP2-session.nev")};
  EXPECT_EQ(nev1.U32(332), 3u);
  EXPECT_EQ(nev1.U16(336 + 8), 3);
  EXPECT_EQ(nev2.U16(336 + 8), 41);
  // Offset 12 holds the length of the headers. Instrument 1's file stops there; instrument 2's
  // adds one spike of 104 bytes, 96 of them waveform.
  EXPECT_EQ(nev1.data.size(), nev1.U32(12));
  EXPECT_EQ(nev2.data.size(), nev2.U32(12) + 104u);
  // The side files are kept apart by the same prefixes.
  EXPECT_EQ(ReadFile(folder / "NSP1-session.pca").size(), 0u);
  EXPECT_EQ(ReadFile(folder / "NSP2-session.pca").size(), 12u);
  EXPECT_FALSE(Exists(folder / "session.pca"));
}

TEST_F(Scenario, ShortPayloadsAreZeroPaddedAndForeignInstrumentsDropped) {
  {
    CNevFile22 w(recorder, config);
    ASSERT_TRUE(w.Open(folder / "run"));
    EXPECT_FALSE(w.WriteContinuous(GroupPacket(10, 9, 1, 0)));  // no such group: not a start
    EXPECT_EQ(w.GetSectionCount(), 0u);
    TestPacket shortOne(30, 0, 2, 2);  // one sample for a two-channel group
    // The 5 lies in memory but outside the declared length, so it must come back as 0: the writer
    // goes by dlen.
    shortOne.Put<int16_t>(0, 5);
    shortOne.Header().dlen = 0;  // and a length that covers none of it
    w.WriteContinuous(shortOne);
    // Two 2-byte samples fill one 4-byte word, so a dlen of 1 covers both, and 6 and 7 survive.
    TestPacket half(60, 0, 2, 4);
    half.Put<int16_t>(0, 6).Put<int16_t>(2, 7);
    half.Header().dlen = 1;
    w.WriteContinuous(half);
    EXPECT_FALSE(w.WriteContinuous(GroupPacket(90, 2, 2, 1, 3)));
  }
  EXPECT_EQ(ReadDataPackets(folder / "run.ns2"), (std::vector<DataPacket>{{30, 2, {0, 0, 6, 7}}}));
}

TEST_F(Scenario, RawGroupLeftOutWhenTheStorageOptionsSwitchItOff) {
  // Entry 5 is group 6. It is both recorded and defined, so only the system flags keep run.ns6
  // from being created.
  recorder.groupPresent[5] = recorder.groupRecorded[5] = true;
  config.AddGroup(1, 6, 1, {1});
  config.systemFlags = 3;
  {
    CNevFile22 w(recorder, config);
    ASSERT_TRUE(w.Open(folder / "run"));
  }
  EXPECT_TRUE(Exists(folder / "run.ns5"));
  EXPECT_FALSE(Exists(folder / "run.ns6"));
}

}  // namespace
}  // namespace filewriters::testing
