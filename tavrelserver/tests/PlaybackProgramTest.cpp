// The real program playing a recorded set of its data folder as fast as it can, steered by a
// controller on loopback: it lists the folder, opens the set, resumes, seeks and steps, and
// what goes out on the network is the recording: the 30 kS/s sample group carries the file's
// samples at their times, and the digital, serial and comment events come at theirs.

#include "tavrelserver/tests/PlaybackSession.h"
#include "tavrelserver/tests/RecordingWriter.h"
#include "tavrelserver/tests/TavrelTestSupport.h"

#include "File/writers/tests/WriterTestSupport.h"
#include "platform/kernel/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

using tavreltest::Client;
using tavreltest::Packet;
using tavreltest::Program;

constexpr uint64_t kFirstTime = 1000;  // the recording's first time stamp: processor clock 0
constexpr int kSamples = 3000;
constexpr int kChannels = 3;
constexpr uint64_t kDigitalAt = 700, kSerialAt = 900, kCommentAt = 1200;
constexpr uint32_t kCommentColour = 0xFF00FF00, kCommentTyping = 90;  // begun 90 samples before

// A comment packet as played: its time, its colour word and its text.
struct PlayedComment {
  uint64_t time;
  uint32_t colour;
  std::string text;
  bool operator==(const PlayedComment&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const PlayedComment& c) {
    return out << "{" << c.time << ", " << std::hex << c.colour << std::dec << ", " << c.text << "}";
  }
};
// The event file keeps a comment as two records of its time, its colour and the time since
// it was begun, and each record plays as a comment packet with that word as its colour.
const std::vector<PlayedComment> kPlayedComment = {{kCommentAt, kCommentColour, "note"},
                                                   {kCommentAt, kCommentTyping, "note"}};

int16_t Sample(uint64_t s, int channel) { return int16_t(int((s * 37 + uint64_t(channel) * 4099) % 16001) - 8000); }

// A 3.0 set of the recording program's own writers: three channels at 30 kS/s, a digital
// word, a serial character and a comment.
void WriteSet(const std::string& base) {
  using namespace filewriters;
  using namespace filewriters::testing;
  TableConfig config;
  RecorderState recorder;
  for (unsigned chan = 1; chan <= kChannels; ++chan) config.AddSpikeChannel(chan);
  config.AddGroup(1, 5, 1, {1, 2, 3});
  recorder.groupPresent[4] = recorder.groupRecorded[4] = true;
  config.channels[6].dinpOptions = 0x2000;
  config.channels[5].dinpOptions = 0x1;
  config.digitalInputs = {6};
  config.serialInputs = {5};
  auto writer = MakeWriter(FileVersion::V30, recorder, config);
  ASSERT_TRUE(writer->Open(base));
  for (int s = 0; s < kSamples; ++s) {
    TestPacket group(kFirstTime + uint64_t(s), 0, 5, 2 * kChannels);
    for (int c = 0; c < kChannels; ++c) group.Put<int16_t>(2 * size_t(c), Sample(uint64_t(s), c));
    ASSERT_TRUE(writer->WriteContinuous(group));
  }
  TestPacket digital(0, 6, 0, 12);
  digital.Put<uint32_t>(0, 0xBEEF).Put<uint32_t>(4, 0x0F).Put<uint32_t>(8, 2);
  writer->WriteDigital(kFirstTime + kDigitalAt, digital);
  TestPacket serial(0, 5, 0, 4);
  serial.Put<uint32_t>(0, 'A');
  writer->WriteSerial(kFirstTime + kSerialAt, serial);
  TestPacket comment(kFirstTime + kCommentAt, 0x8000, 0x31, 16 + 8);
  comment.Put<uint8_t>(0, 0).Put<uint64_t>(4, kFirstTime + kCommentAt - kCommentTyping);
  comment.Put<uint32_t>(12, kCommentColour).PutText(16, "note");
  writer->WriteComment(comment);
}

class PlaybackProgram : public tavreltest::PlaybackSession {
 protected:
  void WriteSets() override { WriteSet(folder + "/run"); }
  void UnfilteredGroup(uint32_t count = kChannels) { PlaybackSession::UnfilteredGroup(count); }
};

// What a run of packets carried, by processor time: the 30 kS/s group's samples and the
// events. The three front-end channels of the set come first, then 16 analog inputs, four
// analog and two audio outputs: the digital input is channel 26, the serial input 27.
struct Played {
  static constexpr uint16_t kDigitalChid = 26, kSerialChid = 27;

  explicit Played(const std::vector<Packet>& packets) {
    for (const Packet& p : packets) {
      const uint64_t t = p.header.time;
      if (p.header.chid == qzCHID_GROUP && p.header.type == 5 && p.bytes.size() >= 16 + 2 * kChannels) {
        std::vector<int16_t> values(kChannels);
        memcpy(values.data(), p.bytes.data() + 16, 2 * kChannels);
        if (!samples.emplace(t, values).second) ++repeated;
      } else if (p.header.chid == qzCHID_CONFIG && p.header.type == qzTYPE_COMMENT_REPORT) {
        comments.push_back({t, p.As<qzPKT_COMMENT>().rgba, p.As<qzPKT_COMMENT>().comment});
      } else if (p.header.chid == kDigitalChid && p.header.type == 0) {
        if (const uint32_t word = p.As<qzPKT_DINP_EVENT>().value) digital[t] = word;  // not the first word 0
      } else if (p.header.chid == kSerialChid && p.header.type == 0) {
        serial[t] = p.As<qzPKT_SERIAL_EVENT>().value;
      }
    }
  }
  uint64_t First() const { return samples.empty() ? UINT64_MAX : samples.begin()->first; }
  uint64_t Last() const { return samples.empty() ? 0 : samples.rbegin()->first; }
  // Every time from the first to the last carries the file's sample of that time.
  void ExpectTheRecording() const {
    EXPECT_EQ(repeated, 0);
    EXPECT_EQ(samples.size(), Last() - First() + 1) << "times missing between " << First() << " and " << Last();
    int wrong = 0;
    for (const auto& [t, values] : samples)
      if (values != std::vector<int16_t>{Sample(t, 0), Sample(t, 1), Sample(t, 2)} && ++wrong <= 3)
        ADD_FAILURE() << "the packet of time " << t << " does not carry the file's sample";
  }

  std::map<uint64_t, std::vector<int16_t>> samples;
  std::map<uint64_t, uint32_t> digital, serial;
  std::vector<PlayedComment> comments;
  int repeated = 0;
};

TEST_F(PlaybackProgram, AControllerListsOpensResumesSeeksAndStepsAndTheRecordingGoesOut) {
  // The listing: the set's two files, in name order, numbered from 1, with their lengths.
  Control(3);
  std::vector<qzPKT_TAVREL> entries;
  client.CollectUntil([&](const Packet& p) {
    if (p.header.type != qzTYPE_TAVREL_REPORT || p.As<qzPKT_TAVREL>().flags != 1) return false;
    entries.push_back(p.As<qzPKT_TAVREL>());
    return entries.size() == 2;
  });
  ASSERT_EQ(entries.size(), 2u) << program->Output();
  EXPECT_STREQ(entries[0].filename, "run.nev");
  EXPECT_EQ(entries[0].value, 1u);
  EXPECT_STREQ(entries[1].filename, "run.ns5");
  EXPECT_EQ(entries[1].value, 2u);
  EXPECT_EQ(entries[1].fileLength, uint64_t(kSamples));

  // Opening it: the reports of the set closed and of the new one, then the soft reset that
  // starts it paused.
  Control(4, 0, "run.ns5");
  ASSERT_FALSE(UntilReport(3, 3).empty()) << program->Output();
  const auto opened = UntilReport(3, 3);
  ASSERT_FALSE(opened.empty()) << program->Output();
  EXPECT_EQ(opened.back().As<qzPKT_TAVREL>().fileLength, uint64_t(kSamples));
  EXPECT_EQ(std::string(opened.back().As<qzPKT_TAVREL>().filename), folder + "/run");
  EXPECT_EQ(client.WaitForSystemReport().runlevel, qzRUNLEVEL_RUNNING) << program->Output();
  UnfilteredGroup();

  // Resumed, it plays the whole recording once (single play) and pauses at its end.
  Control(1, 0);
  const Played whole(UntilReport(1, 2));
  whole.ExpectTheRecording();
  EXPECT_EQ(whole.First(), 0u);
  EXPECT_EQ(whole.Last(), uint64_t(kSamples - 1)) << program->Output();
  EXPECT_EQ(whole.digital, (std::map<uint64_t, uint32_t>{{kDigitalAt, 0xBEEF}}));
  EXPECT_EQ(whole.serial, (std::map<uint64_t, uint32_t>{{kSerialAt, 'A'}}));
  EXPECT_EQ(whole.comments, kPlayedComment);

  // A seek to 1,000, then a step of 500 samples: the samples after the silent pre-roll at
  // their own times, the comment at 1,200, nothing of the events before 1,000.
  Control(2, 1000);
  const auto sought = UntilReport(2, 2);
  ASSERT_FALSE(sought.empty()) << program->Output();
  EXPECT_EQ(sought.back().As<qzPKT_TAVREL>().value, 1000u);
  Control(7, 500);
  const Played stepped(UntilReport(7, 2));
  stepped.ExpectTheRecording();
  EXPECT_EQ(stepped.First(), 1000u) << "nothing before the time sought";
  EXPECT_EQ(stepped.Last(), 1499u);
  EXPECT_TRUE(stepped.digital.empty());
  EXPECT_TRUE(stepped.serial.empty());
  EXPECT_EQ(stepped.comments, kPlayedComment);

  // The next step goes on from there.
  Control(7, 300);
  const Played next(UntilReport(7, 2));
  next.ExpectTheRecording();
  EXPECT_EQ(next.First(), 1500u);
  EXPECT_EQ(next.Last(), 1799u);
}

TEST_F(PlaybackProgram, AFifoInTheDataFolderAndControlCharactersInAFolderNameNeverStallOrReachTheConsole) {
  ASSERT_EQ(mkfifo((folder + "/pipe.ns5").c_str(), 0600), 0);
  Control(3);
  std::vector<std::string> listed;
  client.CollectUntil([&](const Packet& p) {
    if (p.header.type != qzTYPE_TAVREL_REPORT || p.As<qzPKT_TAVREL>().flags != 1) return false;
    listed.push_back(p.As<qzPKT_TAVREL>().filename);
    return listed.size() == 2;
  });
  EXPECT_EQ(listed, (std::vector<std::string>{"run.nev", "run.ns5"})) << program->Output();
  Control(4, 0, "pipe.ns5");
  Control(6);  // the state report: the loop still answers
  ASSERT_FALSE(UntilReport(3, 3).empty()) << program->Output();
  Control(5, 0, "x\x1b[2Jy");
  ASSERT_TRUE(program->WaitForOutput("control characters")) << program->Output();
  EXPECT_EQ(program->Output().find("\x1b[2J"), std::string::npos);
}

TEST_F(PlaybackProgram, AnEventFileAloneOpenedByAControllerPlaysAndLoops) {
  ASSERT_EQ(unlink((folder + "/run.ns5").c_str()), 0);
  Control(8, 0);  // looping, not single play
  Control(4, 0, "run.nev");
  ASSERT_FALSE(UntilReport(3, 3).empty()) << program->Output();
  ASSERT_FALSE(UntilReport(3, 3).empty()) << program->Output();
  EXPECT_EQ(client.WaitForSystemReport().runlevel, qzRUNLEVEL_RUNNING) << program->Output();
  Control(1, 0);
  // Its clock moves on: a heartbeat past its start, and its events on the way.
  const auto played = client.CollectUntil([](const Packet& p) {
    return p.header.type == qzTYPE_HEARTBEAT && p.header.chid == qzCHID_CONFIG && p.header.time >= 300;
  });
  ASSERT_FALSE(played.empty()) << program->Output();
  const Played events(played);
  int seekReports = 0;
  for (const Packet& p : played)
    if (p.header.type == qzTYPE_TAVREL_REPORT && p.As<qzPKT_TAVREL>().mode == 2) ++seekReports;
  EXPECT_LE(seekReports, 1);
  EXPECT_EQ(events.serial.size(), 1u);
}

}  // namespace

namespace {

// The 30 kS/s group's first value and the time of each group packet, in the order they came.
std::vector<std::pair<uint64_t, int16_t>> GroupValues(const std::vector<Packet>& packets) {
  std::vector<std::pair<uint64_t, int16_t>> values;
  for (const Packet& p : packets)
    if (p.header.chid == qzCHID_GROUP && p.header.type == 5 && p.bytes.size() >= 18) {
      int16_t v;
      memcpy(&v, p.bytes.data() + 16, sizeof v);
      values.emplace_back(p.header.time, v);
    }
  return values;
}

// The times the packets of that chid and type came with, in their order.
std::vector<uint64_t> TimesOf(const std::vector<Packet>& packets, uint16_t chid, uint16_t type) {
  std::vector<uint64_t> times;
  for (const Packet& p : packets)
    if (p.header.chid == chid && p.header.type == type) times.push_back(p.header.time);
  return times;
}

// The group's times run on by one and go back to `start` after `end` only.
void ExpectConsecutive(const std::vector<std::pair<uint64_t, int16_t>>& values, uint64_t start, uint64_t end) {
  int wrong = 0;
  for (size_t k = 1; k < values.size(); ++k) {
    const uint64_t before = values[k - 1].first, now = values[k].first;
    const uint64_t expected = before == end ? start : before + 1;
    if (now != expected && ++wrong <= 3) ADD_FAILURE() << "time " << now << " came after " << before;
  }
}

TEST_F(PlaybackProgram, AfterALoopEveryPacketCarriesTheTimeOfItsSampleFromSampleZeroOn) {
  Control(8, 0);  // looping, not single play
  Open("run.ns5");
  UnfilteredGroup();
  Control(1, 0);
  // Twice through the end of the recording, and on past the comment of the third pass.
  int ends = 0;
  const auto played = client.CollectUntil(
      [&](const Packet& p) {
        if (p.header.chid != qzCHID_GROUP || p.header.type != 5) return false;
        ends += p.header.time == kSamples - 1;
        return ends == 2 && p.header.time == kCommentAt + 100;
      },
      60000);
  ASSERT_FALSE(played.empty()) << program->Output();
  const auto values = GroupValues(played);
  ExpectConsecutive(values, 0, kSamples - 1);
  int wrong = 0, zeros = 0;
  for (const auto& [t, v] : values) {
    if (v != Sample(t, 0) && ++wrong <= 3) ADD_FAILURE() << "the packet of time " << t << " does not carry its sample";
    zeros += t == 0;
  }
  EXPECT_GE(zeros, 2) << "sample 0 after each loop";
  for (uint64_t t : TimesOf(played, Played::kSerialChid, 0)) EXPECT_EQ(t, kSerialAt);
  EXPECT_GE(TimesOf(played, Played::kSerialChid, 0).size(), 2u);
  for (uint64_t t : TimesOf(played, qzCHID_CONFIG, qzTYPE_COMMENT_REPORT)) EXPECT_EQ(t, kCommentAt);
  EXPECT_FALSE(TimesOf(played, qzCHID_CONFIG, qzTYPE_COMMENT_REPORT).empty());
}

TEST_F(PlaybackProgram, SpikesOfAnEventFileAloneComeAtTheirTimeStampsAndTheLastEventPlays) {
  // Processor time 0 is the first packet's time stamp.
  constexpr uint32_t kFirst = 5000;
  const std::vector<uint32_t> one = {0, 150, 677, 1400, 1900}, two = {1, 1400};
  std::vector<tavreltest::NevPacketSpec> packets;
  std::vector<int16_t> waveform;
  for (uint32_t k = 0; k < tavreltest::kNevSpikeSamples; ++k) waveform.push_back(int16_t(100 * k - 2000));
  for (uint32_t t = 0; t <= 1900; ++t) {
    if (std::find(one.begin(), one.end(), t) != one.end()) packets.push_back({kFirst + t, 1, 1, 0, waveform});
    if (std::find(two.begin(), two.end(), t) != two.end()) packets.push_back({kFirst + t, 2, 2, 0, waveform});
  }
  tavreltest::WriteNev(folder + "/spikes.nev", {1, 2}, packets);
  Control(8, 0);
  Open("spikes.nev");
  Control(1, 0);
  // The recording ends with its last spike at 1,900: once more round to the second one.
  bool last = false;
  const auto played = client.CollectUntil(
      [&](const Packet& p) {
        if (p.header.chid == 1 && p.header.type == 1 && p.header.time == 1900) last = true;
        return last && p.header.chid == 1 && p.header.time == 150;
      },
      60000);
  ASSERT_FALSE(played.empty()) << "the last spike never came\n" << program->Output();
  std::vector<uint64_t> sent1 = TimesOf(played, 1, 1), sent2 = TimesOf(played, 2, 2);
  ASSERT_GE(sent1.size(), 5u);
  EXPECT_EQ(std::vector<uint64_t>(sent1.end() - 5, sent1.end() - 1), std::vector<uint64_t>({677, 1400, 1900, 0}));
  for (uint64_t t : sent1) EXPECT_TRUE(std::find(one.begin(), one.end(), t) != one.end()) << "a spike at " << t;
  for (uint64_t t : sent2) EXPECT_TRUE(std::find(two.begin(), two.end(), t) != two.end()) << "a spike at " << t;
  EXPECT_GE(sent2.size(), 2u);
  // The waveform lies in the records from the spike's own on (the last spike's is overwritten
  // from its second sample by the first one's, the next record after a loop).
  for (const Packet& p : played)
    if (p.header.chid == 1 && p.header.type == 1 && p.header.time != 1900) {
      const auto spike = p.As<qzPKT_SPIKE>();
      EXPECT_EQ(std::vector<int16_t>(spike.wave, spike.wave + 48), waveform) << "the spike of time " << p.header.time;
    }
}

TEST_F(PlaybackProgram, EventsOfASetWhoseFilesStartAtDifferentTimesComeOnTheirSamples) {
  // The 1 kS/s file starts 29 samples before the 30 kS/s one; the 30 kS/s sample of file
  // time T is T - 15,000.
  constexpr uint32_t kSlowStart = 5000, kFastStart = 5029, kFastPoints = 3000;
  std::vector<std::vector<int16_t>> slow(110, std::vector<int16_t>{10});
  tavreltest::WriteNsx(folder + "/mixed.ns2", false, 30, {{1}}, {{kSlowStart, 110, slow}});
  std::vector<std::vector<int16_t>> fast;
  for (uint32_t k = 0; k < kFastPoints; ++k) fast.push_back({int16_t(kFastStart + k - 15000)});
  tavreltest::WriteNsx(folder + "/mixed.ns5", false, 1, {{1}}, {{kFastStart, kFastPoints, fast}});
  const std::vector<uint32_t> events = {5100, 5500, 6001};
  std::vector<tavreltest::NevPacketSpec> packets;
  for (uint32_t k = 0; k < events.size(); ++k) packets.push_back({events[k], 0, 1, uint16_t(k + 1)});
  tavreltest::WriteNev(folder + "/mixed.nev", {}, packets);
  Open("mixed.ns5");
  UnfilteredGroup(1);
  Control(1, 0);
  const auto played = UntilReport(1, 2);  // single play: to the end of the recording
  ASSERT_FALSE(played.empty()) << program->Output();
  std::map<uint64_t, int16_t> values;
  for (const auto& [t, v] : GroupValues(played)) values[t] = v;
  constexpr uint16_t kDigitalChid = 1 + 16 + 6 + 1;  // one front-end channel
  std::vector<uint64_t> times;
  for (const Packet& p : played)
    if (p.header.chid == kDigitalChid && p.header.type == 0 && p.As<qzPKT_DINP_EVENT>().value != 0)
      times.push_back(p.header.time);
  ASSERT_EQ(times.size(), events.size()) << program->Output();
  for (size_t k = 0; k < events.size(); ++k) {
    EXPECT_EQ(times[k], events[k] - kSlowStart) << "event " << k;
    ASSERT_TRUE(values.count(times[k]));
    EXPECT_EQ(values[times[k]], int16_t(events[k] - 15000)) << "event " << k << " is not on its sample";
  }
}

// A set opened by a controller plays whatever it holds: analog inputs only, an event file of
// digital words only, a recording of a hundred samples.
TEST_F(PlaybackProgram, SetsWithoutFrontEndChannelsAndAHundredSampleRecordingPlayAndLoop) {
  std::vector<std::vector<int16_t>> points;
  for (int k = 0; k < 3000; ++k) points.push_back({int16_t(k)});
  tavreltest::NsxChannelSpec analog{1};
  analog.units = "mV";
  tavreltest::WriteNsx(folder + "/analog.ns5", false, 1, {analog}, {{0, 3000, points}});
  std::vector<tavreltest::NevPacketSpec> words;
  for (uint32_t t = 0; t < 3000; t += 250) words.push_back({1000 + t, 0, 1, uint16_t(t + 1)});
  tavreltest::WriteNev(folder + "/digital.nev", {}, words);
  points.resize(100);
  tavreltest::WriteNsx(folder + "/short.ns5", false, 1, {{1}}, {{0, 100, points}});
  struct Case {
    const char* name;
    uint64_t length;
  };
  Control(8, 0);  // looping
  for (const Case& c : {Case{"analog.ns5", 3000}, Case{"digital.nev", 2751}, Case{"short.ns5", 100}}) {
    SCOPED_TRACE(c.name);
    Control(4, 0, c.name);
    ASSERT_FALSE(UntilReport(3, 3).empty()) << program->Output();
    const auto opened = UntilReport(3, 3);
    ASSERT_FALSE(opened.empty()) << program->Output();
    EXPECT_EQ(opened.back().As<qzPKT_TAVREL>().fileLength, c.length);
    EXPECT_EQ(opened.back().As<qzPKT_TAVREL>().endTime, c.length) << "the whole recording is played";
    ASSERT_EQ(client.WaitForSystemReport().runlevel, qzRUNLEVEL_RUNNING) << program->Output();
    UnfilteredGroup(1);
    Control(1, 0);
    // Three times through the recording: its last sample three times.
    int ends = 0;
    const auto played = client.CollectUntil(
        [&](const Packet& p) {
          return p.header.chid == qzCHID_GROUP && p.header.type == 5 && p.header.time == c.length - 1 && ++ends == 3;
        },
        60000);
    ASSERT_FALSE(played.empty()) << "it never played through\n" << program->Output();
    const auto values = GroupValues(played);
    ExpectConsecutive(values, 0, c.length - 1);
    size_t seeks = 0;
    for (const Packet& p : played)
      if (p.header.type == qzTYPE_TAVREL_REPORT && p.As<qzPKT_TAVREL>().mode == 2) ++seeks;
    EXPECT_LE(seeks, 4u) << "a seek report for each loop at most";
    // Heartbeats every 300 samples of the clock, never closer than 150 samples.
    const size_t heartbeats = TimesOf(played, qzCHID_CONFIG, qzTYPE_HEARTBEAT).size();
    EXPECT_LE(heartbeats, values.size() / 150 + 2);
    Control(1, 1);  // paused
  }
}

}  // namespace

namespace {

// A step plays its whole length from where the player stands: after a seek that is the time
// sought, not the start of the silent pre-roll before it, and the next step goes on from
// where the last one ended. A step past the range's end goes on from its start, its length
// all told.
TEST_F(PlaybackProgram, AStepAfterASeekPlaysItsWholeLengthFromTheTimeSought) {
  constexpr uint64_t kLength = 90000;
  tavreltest::WriteSignalRecording(folder, 2, int(kLength / 30000));
  speed = 1.0f;   // at real time a client takes every sample
  Control(8, 0);  // looping
  Open("signal.ns5");
  UnfilteredGroup(1);
  struct Case {
    uint64_t seek;  // UINT64_MAX: none
    uint64_t step, first, last;
  };
  for (const Case& c : {Case{42000, 30000, 42000, 71999}, Case{5000, 30000, 5000, 34999},
                        Case{UINT64_MAX, 30000, 35000, 64999}, Case{80000, 20000, 80000, 9999}}) {
    SCOPED_TRACE("seek " + std::to_string(c.seek) + ", step " + std::to_string(c.step));
    if (c.seek != UINT64_MAX) {
      Control(2, c.seek);
      ASSERT_FALSE(UntilReport(2, 2).empty()) << program->Output();
    }
    Control(7, c.step);
    const auto played = UntilReport(7, 2, 60000);
    ASSERT_FALSE(played.empty()) << "the step never ended\n" << program->Output();
    EXPECT_EQ(played.back().header.time, c.last + 1) << "the clock where the step ended";
    const auto values = GroupValues(played);
    ASSERT_FALSE(values.empty()) << program->Output();
    EXPECT_EQ(values.front().first, c.first);
    EXPECT_EQ(values.back().first, c.last);
    ExpectConsecutive(values, 0, kLength - 1);
    const uint64_t count = c.last >= c.first ? c.last - c.first + 1 : kLength - c.first + c.last + 1;
    EXPECT_EQ(values.size(), count);
  }
}

class Steps : public PlaybackProgram {
 protected:
  // Seeks to `time` and waits for its report (a range that moved the player reports a seek too).
  void SeekTo(uint64_t time) {
    Control(2, time);
    const auto reported = client.CollectUntil([&](const Packet& p) {
      return p.header.type == qzTYPE_TAVREL_REPORT && p.As<qzPKT_TAVREL>().mode == 2 &&
             p.As<qzPKT_TAVREL>().value == time;
    });
    ASSERT_FALSE(reported.empty()) << program->Output();
  }
  // Plays the range `start` .. `end` (0: to the recording's end), when it is another.
  void Range(uint64_t start, uint64_t end) {
    if (start == rangeStart && end == rangeEnd) return;
    SetRange(start, end);
    ASSERT_FALSE(UntilReport(3, 3).empty()) << program->Output();
    rangeStart = start, rangeEnd = end;
  }
  // Reports of that mode among the packets.
  static size_t ReportsOf(const std::vector<Packet>& packets, uint16_t mode) {
    return size_t(std::count_if(packets.begin(), packets.end(), [&](const Packet& p) {
      return p.header.type == qzTYPE_TAVREL_REPORT && p.As<qzPKT_TAVREL>().mode == mode &&
             p.As<qzPKT_TAVREL>().flags == 2;
    }));
  }
  // Plays on from where the player stands until the group has sent sample `until`: the packets.
  std::vector<Packet> PlayUntil(uint64_t until) {
    Control(1, 0);
    auto played = client.CollectUntil(
        [&](const Packet& p) { return p.header.chid == qzCHID_GROUP && p.header.type == 5 && p.header.time >= until; },
        60000);
    Control(1, 1);  // paused
    return played;
  }

  uint64_t rangeStart = 0, rangeEnd = 0;
};

// Looping, a step plays exactly its length: the samples up to the range's end, then on from
// its start, as many times round as its length takes; the step's report carries the clock one
// past its last sample. At real time or slower a client takes every sample; faster, and as
// fast as the player goes, the report's clock tells the length. A spike length set during the
// step changes the distances between the processing stages, which then catch up several
// records at once (more than a short step's length) or wait: the step still plays its length,
// and once it has ended, paused, the stages send nothing more whatever their distances become.
TEST_F(Steps, LoopingAStepPlaysExactlyItsLengthGoingRoundOrNot) {
  constexpr uint64_t kLength = 150000;
  constexpr uint32_t kSpikeLength = 48;  // the processor's own
  tavreltest::WriteSignalRecording(folder, 2, int(kLength / 30000));
  struct Case {
    float speed;
    uint64_t end;   // of the range, 0: the recording's
    uint64_t seek;  // UINT64_MAX: none, the step goes on from where the last one ended
    uint64_t step, first, last;
    uint32_t spikeLength = kSpikeLength;  // set during the step, back to 48 after it
    uint64_t setAfter = 0;                // samples of the step seen before it is set
  };
  speed = 1.0f;
  Control(8, 0);  // looping
  Open("signal.ns5");
  UnfilteredGroup(1);
  // Sets the spike length: the packets up to its report.
  const auto setSpikeLength = [&](uint32_t length) {
    client.SendSystem(qzTYPE_SYSINFO_SPKLEN_SET, 0, length, length > 10 ? 10 : 0);
    const auto packets = client.CollectUntil([](const Packet& p) {
      return p.header.chid == qzCHID_CONFIG && p.header.type == qzTYPE_SYSINFO_SPKLEN_REPORT;
    });
    EXPECT_FALSE(packets.empty()) << program->Output();
    if (!packets.empty()) {
      EXPECT_EQ(packets.back().As<qzPKT_SYSINFO>().spikelen, length);
    }
    return packets;
  };
  const auto isSample = [](const Packet& p) { return p.header.chid == qzCHID_GROUP && p.header.type == 5; };
  for (const Case& c :
       {Case{1, 0, 140000, 30000, 140000, 19999}, Case{1, 100000, 95000, 10000, 95000, 4998},
        Case{1, 9999, 5000, 25000, 5000, 9999}, Case{1, 0, 40000, 30000, 40000, 69999},
        Case{1, 0, 40000, 30000, 40000, 69999, 2, 15000}, Case{1, 0, 40000, 30000, 40000, 69999, 118, 15000},
        Case{0.01f, 0, UINT64_MAX, 40, 70000, 70039, 2}, Case{0, 0, 140000, 30000, 140000, 19999},
        Case{0, 100000, 95000, 10000, 95000, 4998}, Case{3, 9999, 5000, 25000, 5000, 9999}}) {
    SCOPED_TRACE("speed " + std::to_string(c.speed) + ", range to " + std::to_string(c.end) + ", seek " +
                 std::to_string(c.seek) + ", step " + std::to_string(c.step) + ", spike length " +
                 std::to_string(c.spikeLength) + " after " + std::to_string(c.setAfter));
    if (c.speed != speed) {
      speed = c.speed;
      rangeEnd = UINT64_MAX;  // the next range request carries the speed
    }
    Range(0, c.end);
    if (c.seek != UINT64_MAX) SeekTo(c.seek);
    Control(7, c.step);
    std::vector<Packet> played;
    if (c.spikeLength != kSpikeLength) {
      size_t seen = 0;
      if (c.setAfter) {
        played = client.CollectUntil([&](const Packet& p) { return isSample(p) && ++seen == c.setAfter; }, 60000);
        ASSERT_FALSE(played.empty()) << "the step never got that far\n" << program->Output();
      }
      const auto meanwhile = setSpikeLength(c.spikeLength);
      played.insert(played.end(), meanwhile.begin(), meanwhile.end());
    }
    // The step's report, unless it came before that of the spike length (a loaded machine
    // kept the program from the second request that long).
    const auto stepReport = std::find_if(played.begin(), played.end(), [](const Packet& p) {
      return p.header.type == qzTYPE_TAVREL_REPORT && p.As<qzPKT_TAVREL>().mode == 7 && p.As<qzPKT_TAVREL>().flags == 2;
    });
    if (stepReport != played.end()) {
      played.erase(stepReport + 1, played.end());
    } else {
      const auto rest = UntilReport(7, 2, 60000);
      ASSERT_FALSE(rest.empty()) << "the step never ended\n" << program->Output();
      played.insert(played.end(), rest.begin(), rest.end());
    }
    EXPECT_EQ(played.back().header.time, c.last + 1) << "the clock where the step ended";
    if (c.spikeLength != kSpikeLength) {
      // Paused: the distances of the spike length the processor started with, and a state
      // report through; whatever the stages hold stays there.
      auto paused = setSpikeLength(kSpikeLength);
      Control(6);
      const auto reported = UntilReport(3, 3);
      ASSERT_FALSE(reported.empty()) << program->Output();
      paused.insert(paused.end(), reported.begin(), reported.end());
      EXPECT_EQ(std::count_if(paused.begin(), paused.end(), isSample), 0) << "samples sent while paused";
    }
    if (c.speed > 1 || c.speed == 0) continue;
    const auto values = GroupValues(played);
    ASSERT_FALSE(values.empty()) << program->Output();
    EXPECT_EQ(values.front().first, c.first);
    EXPECT_EQ(values.back().first, c.last);
    ExpectConsecutive(values, 0, c.end ? c.end : kLength - 1);
    EXPECT_EQ(values.size(), c.step);
  }
}

// Played once, a step that reaches the range's end ends there as a step, with its report, and
// nothing of it is left: a seek back and a play afterwards play on past where the step would
// have ended had it gone round.
TEST_F(Steps, PlayingOnceAStepEndsAtTheRangesEndAndLeavesNothingBehind) {
  std::vector<std::vector<int16_t>> points;
  for (uint32_t k = 0; k < 60000; ++k) points.push_back({int16_t(k % 30000)});
  tavreltest::WriteNsx(folder + "/short.ns5", false, 1, {{1}}, {{0, 60000, points}});
  tavreltest::WriteSignalRecording(folder, 2, 5);  // 150,000 samples
  struct Case {
    const char* name;
    uint64_t end;      // of the range, 0: the recording's
    bool playedFirst;  // played to its end before
    uint64_t seek, step, last;
  };
  speed = 1.0f;
  Control(8, 1);  // play once
  for (const Case& c :
       {Case{"short.ns5", 0, true, 40000, 25000, 59999}, Case{"signal.ns5", 0, false, 140000, 30000, 149999},
        Case{"signal.ns5", 50000, false, 45000, 10000, 50000}}) {
    SCOPED_TRACE(std::string(c.name) + ", range to " + std::to_string(c.end) + ", seek " + std::to_string(c.seek) +
                 ", step " + std::to_string(c.step));
    Open(c.name);
    UnfilteredGroup(1);
    rangeStart = rangeEnd = 0;
    Range(0, c.end);
    if (c.playedFirst) {
      Control(1, 0);
      ASSERT_FALSE(UntilReport(1, 2, 60000).empty()) << "it never played to its end\n" << program->Output();
    }
    SeekTo(c.seek);
    Control(7, c.step);
    const auto played = UntilReport(7, 2, 60000);
    ASSERT_FALSE(played.empty()) << "the step never ended\n" << program->Output();
    const auto values = GroupValues(played);
    ASSERT_FALSE(values.empty()) << program->Output();
    EXPECT_EQ(values.front().first, c.seek);
    EXPECT_EQ(values.back().first, c.last) << "the range's last sample";
    EXPECT_EQ(values.size(), c.last - c.seek + 1);
    ExpectConsecutive(values, 0, c.last);

    // Back to the start and on: past where the step would have ended had it gone round.
    SeekTo(0);
    const auto on = PlayUntil(c.step);
    ASSERT_FALSE(on.empty()) << "it stopped before " << c.step << "\n" << program->Output();
    EXPECT_EQ(ReportsOf(on, 7), 0u) << "a step report of the step that ended";
    EXPECT_EQ(GroupValues(on).front().first, 0u);
    ExpectConsecutive(GroupValues(on), 0, c.last);
  }
}

// A pause ends a step under way, and a play after it plays on past where the step would have
// ended, the pause in single play and looping alike.
TEST_F(Steps, APauseEndsAStepAndAPlayAfterItPlaysOn) {
  tavreltest::WriteSignalRecording(folder, 2, 5);  // 150,000 samples
  speed = 1.0f;
  for (const uint64_t once : {0, 1}) {
    SCOPED_TRACE(once ? "played once" : "looping");
    Control(8, once);
    Open("signal.ns5");
    UnfilteredGroup(1);
    SeekTo(30000);
    Control(7, 60000);
    const auto stepped = client.CollectUntil(
        [&](const Packet& p) { return p.header.chid == qzCHID_GROUP && p.header.type == 5 && p.header.time >= 34894; },
        60000);
    ASSERT_FALSE(stepped.empty()) << program->Output();
    Control(1, 1);  // paused half way, and its echo back
    ASSERT_FALSE(client
                     .CollectUntil([](const Packet& p) {
                       return p.header.type == qzTYPE_TAVREL_REPORT && p.As<qzPKT_TAVREL>().mode == 1 &&
                              p.As<qzPKT_TAVREL>().value == 1;
                     })
                     .empty())
        << program->Output();
    const auto on = PlayUntil(95000);
    ASSERT_FALSE(on.empty()) << "it stopped before 95,000\n" << program->Output();
    EXPECT_EQ(ReportsOf(on, 7), 0u) << "a step report of the step the pause ended";
    ExpectConsecutive(GroupValues(on), 0, 149999);
  }
}

// Play once: every sample of the range and the event on its last sample go out before the
// playback pauses at its end.
TEST_F(PlaybackProgram, PlayingOnceSendsTheWholeRangeWithItsLastEventThenPauses) {
  constexpr uint32_t kLength = 11501;
  std::vector<std::vector<int16_t>> points;
  for (uint32_t k = 0; k < kLength; ++k) points.push_back({int16_t(k % 30000)});
  tavreltest::WriteNsx(folder + "/once.ns5", false, 1, {{1}}, {{2000, kLength, points}});
  tavreltest::WriteNev(folder + "/once.nev", {}, {{2000 + 5000, 0, 1, 0x51}, {2000 + kLength - 1, 0, 1, 0x5E}});
  Open("once.ns5");
  UnfilteredGroup(1);
  Control(1, 0);
  const auto played = UntilReport(1, 2);
  ASSERT_FALSE(played.empty()) << program->Output();
  const auto values = GroupValues(played);
  ASSERT_FALSE(values.empty());
  EXPECT_EQ(values.front().first, 0u);
  EXPECT_EQ(values.back().first, kLength - 1) << "the last sample of the range";
  EXPECT_EQ(values.size(), kLength);
  ExpectConsecutive(values, 0, kLength - 1);
  constexpr uint16_t kDigitalChid = 1 + 16 + 6 + 1;  // one front-end channel
  std::map<uint64_t, uint32_t> digital;
  for (const Packet& p : played)
    if (p.header.chid == kDigitalChid && p.header.type == 0) digital[p.header.time] = p.As<qzPKT_DINP_EVENT>().value;
  EXPECT_EQ(digital, (std::map<uint64_t, uint32_t>{{5000, 0x51}, {kLength - 1, 0x5E}}));
}

// The first set played after the start delivers the spike of its first sample, like every
// later one, and no word of a digital input that never changed.
TEST_F(PlaybackProgram, TheFirstSetAfterTheStartDeliversItsSpikeAtZeroAndNoStrayDigitalWord) {
  std::vector<tavreltest::NevPacketSpec> packets;
  std::vector<int16_t> waveform;
  for (uint32_t k = 0; k < tavreltest::kNevSpikeSamples; ++k) waveform.push_back(int16_t(100 * k - 2000));
  std::vector<uint64_t> recorded;
  for (uint32_t k = 0; k < 12; ++k) {
    packets.push_back({5000 + k * 1000, 1, 1, 0, waveform});
    recorded.push_back(k * 1000);
  }
  tavreltest::WriteNev(folder + "/twelve.nev", {1}, packets);
  for (int opening = 1; opening <= 2; ++opening) {
    SCOPED_TRACE(opening);
    Open("twelve.nev");
    Control(1, 0);
    const auto played = UntilReport(1, 2);
    ASSERT_FALSE(played.empty()) << program->Output();
    EXPECT_EQ(TimesOf(played, 1, 1), recorded);
    for (const Packet& p : played)
      EXPECT_FALSE(p.header.chid > 1 && p.header.chid < qzCHID_CONFIG)
          << "a packet of channel " << p.header.chid << " at " << p.header.time;
  }
}

// An event file alone with nothing to play says why as it is opened: one whose time stamps all
// go backwards (its last lies before its first) and one without events. Played once, it ends
// at once with the pause report, and sends nothing of the file.
TEST_F(PlaybackProgram, AnEventFileAloneWithNothingToPlaySaysWhy) {
  tavreltest::WriteNev(
      folder + "/backwards.nev", {1},
      {tavreltest::NevComment(6000, "c"), tavreltest::NevComment(5000, "b"), tavreltest::NevComment(4000, "a")});
  tavreltest::WriteNev(folder + "/empty.nev", {1}, {});
  struct Case {
    const char* name;
    const char* why;
  };
  Control(8, 1);  // play once
  for (const Case& c :
       {Case{"backwards.nev", "its last time stamp lies before its first"}, Case{"empty.nev", "it holds no events"}}) {
    SCOPED_TRACE(c.name);
    Open(c.name);
    EXPECT_TRUE(program->WaitForOutput(std::string("Event file: ") + c.why + ", so it has nothing to play"))
        << program->Output();
    Control(1, 0);
    const auto played = UntilReport(1, 2);
    ASSERT_FALSE(played.empty()) << program->Output();
    for (const Packet& p : played)
      EXPECT_FALSE(p.header.chid == qzCHID_CONFIG && p.header.type == qzTYPE_COMMENT_REPORT) << "a comment";
  }
}

// The processor time of a process, all its threads, and the read calls it made so far;
// `known` when both could be had.
struct ProcessWork {
  uint64_t cpuNs = 0;
  uint64_t reads = 0;
  bool known = false;
};
ProcessWork WorkOf(pid_t pid) {
  ProcessWork work;
  clockid_t clock;
  timespec cpu{};
  if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &cpu) != 0) return work;
  work.cpuNs = uint64_t(cpu.tv_sec) * 1000000000u + uint64_t(cpu.tv_nsec);
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string key;
  uint64_t value = 0;
  while (io >> key >> value)
    if (key == "syscr:") {
      work.reads = value;
      work.known = true;
    }
  return work;
}

// Ten thousand spikes at one time stamp on 200 channels. The reader's work for a sample is
// bounded: looping a recording of that one sample, the program reads nothing of the file
// again once it has read ahead, and its processor time for a sample stays near what a
// recording of a single spike takes. Work, not the clock's pace, is compared: a loaded
// machine slows the clock but not the work a sample takes. (Reading every spike again at
// each pass took some 260 read calls and 25 ms of processor time a sample, 75 times the
// single spike's.)
// In a longer recording the spikes of that time go out at it, one a channel in their order,
// and the events after it at theirs.
TEST_F(PlaybackProgram, TenThousandEventsAtOneTimeNeitherSlowTheClockNorHoldUpLaterEvents) {
  std::vector<int16_t> waveform(tavreltest::kNevSpikeSamples, -100);
  std::vector<uint16_t> channels;
  for (uint16_t c = 1; c <= 200; ++c) channels.push_back(c);
  std::vector<tavreltest::NevPacketSpec> burst;
  for (uint32_t k = 0; k < 10000; ++k) burst.push_back({5000, uint16_t(1 + k % 200), 1, 0, waveform});
  tavreltest::WriteNev(folder + "/burst.nev", channels, burst);
  tavreltest::WriteNev(folder + "/single.nev", channels, {{5000, 1, 1, 0, waveform}});

  // What the program spent on the samples of a stretch, looping a recording, after a first
  // stretch that brings its stages into use. At a fiftieth of real time, 600 samples a
  // second, the spikes that go out with each sample stay within what a loaded client takes.
  struct Stretch {
    size_t samples = 0;
    ProcessWork work;
    double CpuUsPerSample() const { return samples ? double(work.cpuNs) / 1e3 / double(samples) : 0.0; }
  };
  constexpr size_t kStretch = 600;
  Control(8, 0);  // looping
  speed = 0.02f;
  auto stretchOf = [&](const std::string& name) {
    Stretch stretch;
    Open(name);
    UnfilteredGroup(1);
    Control(1, 0);
    auto samples = [&](size_t count) {
      size_t seen = 0;
      client.CollectUntil([&](const Packet& p) { return p.header.chid == qzCHID_GROUP && ++seen == count; }, 60000);
      return seen;
    };
    if (samples(200) == 200) {
      const ProcessWork before = WorkOf(program->pid());
      stretch.samples = samples(kStretch);
      const ProcessWork after = WorkOf(program->pid());
      stretch.work = {after.cpuNs - before.cpuNs, after.reads - before.reads, before.known && after.known};
    }
    // Paused, and a state report through: what went out while playing has been taken in,
    // and the next reports find room on the way.
    Control(1, 1);
    bool answered = false;
    for (int attempt = 0; attempt < 15 && !answered; ++attempt) {
      Control(6);
      answered = !UntilReport(3, 3, 2000).empty();
    }
    EXPECT_TRUE(answered) << program->Output();
    return stretch;
  };
  const Stretch alone = stretchOf("single.nev"), many = stretchOf("burst.nev");
  ASSERT_EQ(alone.samples, kStretch) << program->Output();
  ASSERT_TRUE(alone.work.known) << "the program's processor time and read calls";
  EXPECT_EQ(many.samples, kStretch) << "samples played within a minute";
  EXPECT_LT(many.work.reads, many.samples) << "read calls for " << many.samples << " samples";
  EXPECT_LT(many.CpuUsPerSample(), 10 * alone.CpuUsPerSample())
      << "processor time a sample (us), ten thousand spikes beside one";
  speed = 0;

  // A longer recording, played once: a word at 0, the ten thousand spikes at 1,000, a word
  // at 1,003 and a last spike at 2,000.
  std::vector<tavreltest::NevPacketSpec> packets = {{4000, 0, 1, 1}};
  for (auto p : burst) packets.push_back({5000, p.id, p.reasonOrUnit, 0, waveform});
  packets.push_back({5003, 0, 1, 2});
  packets.push_back({6000, 1, 1, 0, waveform});
  tavreltest::WriteNev(folder + "/long.nev", channels, packets);
  Control(8, 1);
  Open("long.nev");
  Control(1, 0);
  const auto played = UntilReport(1, 2);
  ASSERT_FALSE(played.empty()) << program->Output();
  std::vector<uint16_t> atBurst;
  std::map<uint64_t, uint32_t> words;
  std::vector<uint64_t> lastChannel;
  constexpr uint16_t kDigitalChid = 200 + 16 + 6 + 1;
  for (const Packet& p : played) {
    if (p.header.chid >= 1 && p.header.chid <= 200) {
      if (p.header.time == 1000)
        atBurst.push_back(p.header.chid);
      else if (p.header.chid == 1)
        lastChannel.push_back(p.header.time);
      else
        ADD_FAILURE() << "a spike of channel " << p.header.chid << " at " << p.header.time;
    }
    if (p.header.chid == kDigitalChid && p.header.type == 0) words[p.header.time] = p.As<qzPKT_DINP_EVENT>().value;
  }
  EXPECT_EQ(atBurst, channels) << "one spike a channel, in their order";
  EXPECT_EQ(words, (std::map<uint64_t, uint32_t>{{0, 1}, {1003, 2}}));
  EXPECT_EQ(lastChannel, std::vector<uint64_t>{2000});
}

// A set of a second of continuous data whose event file holds five minutes of spikes, nearly
// all of them past its data (the detector finds spikes in the samples, so the reader skips
// those of the file), beside the same set without the event file. Played round its loop a few
// times with a seek between, the program makes about as many read calls for the one as for the
// other: at a start, a seek and a loop the reader reads no further than a second ahead. (Walking
// the spikes it skips took some two read calls a sample, to the end of the file at each pass.)
TEST_F(PlaybackProgram, AtAStartSeekOrLoopTheReaderReadsNoFurtherThanASecondPastTheData) {
  std::vector<int16_t> waveform(tavreltest::kNevSpikeSamples, -100);
  std::vector<tavreltest::NevPacketSpec> spikes;
  for (uint32_t k = 0; k < 300000; ++k) spikes.push_back({1000 + 30 * k, uint16_t(1 + k % 2), 1, 0, waveform});
  for (const char* set : {"plain", "spiky"}) {
    const std::string at = folder + "/" + set;
    mkdir(at.c_str(), 0700);
    tavreltest::WriteSignalRecording(at, 2, 1);
  }
  tavreltest::WriteNev(folder + "/spiky/signal.nev", {1, 2}, spikes);
  spikes.clear();

  // The read calls over three passes, a seek and three passes more, from the set's opening on.
  Control(8, 0);  // looping
  const auto readsOf = [&](const std::string& set) -> uint64_t {
    Control(5, 0, set);  // the set's folder within the data folder
    Open("signal.ns5");
    const ProcessWork before = WorkOf(program->pid());
    Control(1, 0);
    const auto passes = [&](int count) {
      uint64_t last = 0;
      int rounds = 0;
      return !client
                  .CollectUntil(
                      [&](const Packet& p) {
                        if (p.header.chid != qzCHID_CONFIG || p.header.type != qzTYPE_HEARTBEAT) return false;
                        rounds += p.header.time < last;
                        last = p.header.time;
                        return rounds == count;
                      },
                      60000)
                  .empty();
    };
    EXPECT_TRUE(passes(3)) << program->Output();
    Control(2, 15000);
    EXPECT_TRUE(passes(3)) << program->Output();
    Control(1, 1);  // paused
    const ProcessWork after = WorkOf(program->pid());
    EXPECT_TRUE(before.known && after.known) << "the program's read calls";
    return after.reads - before.reads;
  };
  const uint64_t plain = readsOf("plain"), spiky = readsOf("spiky");
  EXPECT_LT(spiky, plain + 100) << "read calls, " << plain << " without the event file";
}

}  // namespace
