// The event files in time order: the instrument sends each tick's spikes channel by
// channel, each spread over the tick; the writer holds them for two ticks of the
// instrument's clock and writes them sorted, with their feature triples in step, and read
// back with the reader of the layout tables.

#include <gtest/gtest.h>

#include "File/writers/NevFile.h"
#include "File/writers/tests/LayoutReader.h"
#include "File/writers/tests/WriterTestSupport.h"

namespace filewriters::testing {
namespace {

constexpr uint64_t kTick = 300;    // samples of one tick of the instrument at 30 kHz
constexpr uint64_t kWindow = 600;  // two ticks

// Where in its tick each channel's spike lies, in the order the channels come.
constexpr uint64_t kOffsets[] = {250, 100, 100, 0, 299};

struct Sent {
  uint64_t time;
  uint16_t chan;
};

class EventOrder : public ::testing::TestWithParam<FileVersion> {
 protected:
  void SetUp() override {
    config.pca = true;
    for (unsigned chan = 1; chan <= 5; ++chan) config.AddSpikeChannel(chan);
    config.digitalInputs = {7};
    writer = GetParam() == FileVersion::V30
                 ? std::unique_ptr<CNevFile>(std::make_unique<CNevFile30>(recorder, config))
                 : std::make_unique<CNevFile23>(recorder, config);
    ASSERT_TRUE(writer->Open(folder / "run"));
  }
  // One tick: a spike per channel in channel order, a digital input half-way, then the
  // heartbeat at the tick's end.
  void Tick(uint64_t start) {
    for (uint16_t chan = 1; chan <= 5; ++chan) {
      const uint64_t time = start + kOffsets[chan - 1];
      TestPacket spike(time, chan, 1, 16 + 96);
      spike.Put<float>(0, float(chan)).Put<float>(4, float(time));
      writer->WriteSpike(spike);
      sent.push_back({time, chan});
    }
    TestPacket digital(0, 7, 0, 12);
    writer->WriteDigital(start + 150, digital);
    sent.push_back({start + 150, 0});
    writer->AdvanceClock(0, start + kTick);
  }
  // The packets of the file as (time, id), and the side file's channels in order.
  std::vector<Sent> Read(std::vector<uint16_t>* featureChannels = nullptr) {
    const EventFileImage image = ReadEventFile(folder / "run.nev");
    EXPECT_EQ(image.problem, "");
    EXPECT_EQ(image.trailing, 0u);
    std::vector<Sent> packets;
    for (const EventRecord& r : image.packets) packets.push_back({r.time, r.id});
    if (featureChannels) {
      Bytes pca{ReadFile(folder / "run.pca")};
      for (size_t at = 0; at + 12 <= pca.data.size(); at += 12) {
        float chan = 0;
        const uint32_t bits = pca.U32(at);
        std::memcpy(&chan, &bits, sizeof chan);
        featureChannels->push_back(uint16_t(chan));
      }
    }
    return packets;
  }

  TableConfig config;
  RecorderState recorder;
  TempFolder folder;
  std::unique_ptr<CNevFile> writer;
  std::vector<Sent> sent;
};

TEST_P(EventOrder, PacketsGoOutInTimeOrderWithinTwoTicksAndAllAtTheClose) {
  for (uint64_t k = 0; k < 6; ++k) Tick(3000 + k * kTick);
  const uint64_t clock = 3000 + 6 * kTick;
  // What the clock has passed by two ticks is on disk at the next write-out; the rest waits.
  writer->FlushIfDue(0);
  const std::vector<Sent> early = Read();
  size_t due = 0;
  for (const Sent& s : sent) due += s.time + kWindow <= clock ? 1 : 0;
  EXPECT_EQ(early.size(), due);
  for (const Sent& s : early) EXPECT_LE(s.time + kWindow, clock);

  writer.reset();  // the close writes out every packet still held
  std::vector<uint16_t> featureChannels;
  const std::vector<Sent> written = Read(&featureChannels);
  ASSERT_EQ(written.size(), sent.size());
  // Sorted by time; packets of the same time in the order they came (channel 2 before 3).
  std::vector<Sent> expected = sent;
  std::stable_sort(expected.begin(), expected.end(), [](const Sent& a, const Sent& b) { return a.time < b.time; });
  const uint64_t mask = GetParam() == FileVersion::V30 ? ~uint64_t{0} : 0xFFFFFFFF;
  for (size_t k = 0; k < written.size(); ++k) {
    EXPECT_EQ(written[k].time, expected[k].time & mask) << k;
    EXPECT_EQ(written[k].chan, expected[k].chan) << k;
  }
  // The side file holds one triple per spike, in the spikes' order in the event file.
  std::vector<uint16_t> spikeChannels;
  for (const Sent& s : written)
    if (s.chan != 0) spikeChannels.push_back(s.chan);
  EXPECT_EQ(featureChannels, spikeChannels);
}

// A pause writes out what is held, so nothing recorded before it comes after it.
TEST_P(EventOrder, APauseWritesOutEverythingHeld) {
  Tick(3000);
  writer->WriteRecordingState(3000 + kTick, kStatePaused);
  writer->Pause();
  const std::vector<Sent> written = Read();
  EXPECT_EQ(written.size(), sent.size() + (GetParam() == FileVersion::V30 ? 1u : 0u));
  for (size_t k = 1; k < written.size(); ++k) EXPECT_LE(written[k - 1].time, written[k].time) << k;
}

// A recording that starts with a backlog in the ring: its start is stamped with the
// ring's newest time, ahead of the packets read after it, and still takes its place among
// them, while they are sorted as ever.
TEST_P(EventOrder, AStateStampedAheadOfTheBacklogTakesItsPlace) {
  const uint64_t newest = 3000 + 4 * kTick;
  writer->WriteRecordingState(newest, kStateStarted);
  for (uint64_t k = 0; k < 6; ++k) Tick(3000 + k * kTick);
  writer.reset();
  const std::vector<Sent> written = Read();
  ASSERT_EQ(written.size(), sent.size() + (GetParam() == FileVersion::V30 ? 1u : 0u));  // states from 3.0 on
  for (size_t k = 1; k < written.size(); ++k) EXPECT_LE(written[k - 1].time, written[k].time) << k;
}

// What the recorder stamps itself (its recording states, its own comment) carries the time
// of the last heartbeat it read. A pause writes out every packet held, the spikes of the
// next tick read before its heartbeat among them, so a restart's resume and comment are
// kept behind those; once the clock has gone back (a playback that jumped) they take
// their own time again.
TEST_P(EventOrder, WhatTheRecorderStampsItselfFollowsWhatAPauseWroteOut) {
  const bool v30 = GetParam() == FileVersion::V30;
  auto ownComment = [&](uint64_t time) {
    TestPacket comment(time, 0x8000, 0x31, 16 + 128);
    comment.Put<uint64_t>(4, time).PutText(16, "restart");
    writer->WriteComment(comment, false);
  };
  Tick(3000);
  const uint64_t heartbeat = 3000 + kTick;
  const uint64_t readAhead = heartbeat + 190;  // a spike of the next tick
  writer->WriteSpike(TestPacket(readAhead, 1, 1, 16 + 96));
  writer->WriteRecordingState(heartbeat, kStatePaused);
  writer->Pause();
  writer->Resume();
  writer->WriteRecordingState(heartbeat, kStateResumed);
  ownComment(heartbeat);
  for (uint64_t k = 0; k < 3; ++k) Tick(9000 + k * kTick);

  // Back to the start of the playback: the clock goes back.
  writer->AdvanceClock(0, 600);
  writer->WriteRecordingState(600, kStatePaused);
  ownComment(600);
  writer.reset();

  const EventFileImage image = ReadEventFile(folder / "run.nev");
  ASSERT_EQ(image.problem, "");
  std::vector<std::pair<uint16_t, uint64_t>> own;  // id, time
  for (const EventRecord& r : image.packets)
    if (r.id >= 0xFFF9) own.emplace_back(r.id, r.time);
  using Own = std::vector<std::pair<uint16_t, uint64_t>>;
  const Own expected =
      v30 ? Own{{0xFFF9, heartbeat}, {0xFFF9, readAhead}, {0xFFFF, readAhead}, {0xFFFF, readAhead}, {0xFFF9, 600},
                {0xFFFF, 600}, {0xFFFF, 600}}
          : Own{{0xFFFF, readAhead}, {0xFFFF, readAhead}, {0xFFFF, 600}, {0xFFFF, 600}};
  EXPECT_EQ(own, expected);
  // Up to the jump back every packet follows the one before it in time.
  for (size_t k = 1; k < image.packets.size() && image.packets[k].time >= 3000; ++k)
    EXPECT_LE(image.packets[k - 1].time, image.packets[k].time) << k;
  // The time since the comment began counts from where it is kept.
  for (const EventRecord& r : image.packets) {
    if (r.id != 0xFFFF || r.body[1] != 1) continue;
    uint32_t elapsed = 0;
    std::memcpy(&elapsed, r.body.data() + 2, sizeof elapsed);
    EXPECT_EQ(elapsed, r.time == 600 ? 0u : uint32_t(readAhead - heartbeat));
  }
}

INSTANTIATE_TEST_SUITE_P(Versions, EventOrder, ::testing::Values(FileVersion::V23, FileVersion::V30),
                         [](const auto& info) { return info.param == FileVersion::V30 ? "V30" : "V23"; });

}  // namespace
}  // namespace filewriters::testing
