// The real program playing a recorded set of its data folder as fast as it can, steered by a
// controller on loopback: it lists the folder, opens the set, resumes, seeks and steps, and
// what goes out on the network is the recording: the 30 kS/s sample group carries the file's
// samples at their times, and the digital, serial and comment events come at theirs.

#include "tavrelserver/tests/TavrelTestSupport.h"

#include "File/writers/tests/WriterTestSupport.h"
#include "platform/kernel/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <map>

namespace {

using tavreltest::Client;
using tavreltest::Packet;
using tavreltest::Program;

constexpr uint64_t kFirstTime = 1000;  // the recording's first time stamp: processor clock 0
constexpr int kSamples = 3000;
constexpr int kChannels = 3;
constexpr uint64_t kDigitalAt = 700, kSerialAt = 900, kCommentAt = 1200;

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
  comment.Put<uint8_t>(0, 0).Put<uint32_t>(12, 0xFF00FF00).PutText(16, "note");
  writer->WriteComment(comment);
}

class PlaybackProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = env.folder() + "/recordings";
    mkdir(folder.c_str(), 0700);
    WriteSet(folder + "/run");
    std::vector<std::string> arguments = client.NetworkOptions();
    arguments.insert(arguments.end(), {"--lockfile", "tavrel_playback_program", "--audio", "none", "-n", "-s",
                                       "--speed", "0", "--data-folder", folder});
    program = std::make_unique<Program>(env.folder(), arguments);
    ASSERT_TRUE(program->WaitForOutput("TAVREL Startup")) << program->Output();
    client.Take();
    ASSERT_TRUE(client.BringToRunning()) << program->Output();
  }
  void TearDown() override {
    if (!program || !program->running()) return;
    client.SendSystem(qzTYPE_SYSINFO_RUNLEVEL_SET, 80);
    EXPECT_EQ(program->Wait(), 0) << program->Output();
  }

  void Control(uint16_t mode, uint64_t value = 0, const std::string& name = "") {
    qzPKT_TAVREL request{};
    request.mode = mode;
    request.value = value;
    request.speed = 0;  // the speed it plays at: no change
    snprintf(request.filename, sizeof request.filename, "%s", name.c_str());
    client.Send(request, qzTYPE_TAVREL_SET);
  }
  // The packets up to the next playback report of that mode and kind (empty when none came).
  std::vector<Packet> UntilReport(uint16_t mode, uint16_t kind) {
    return client.CollectUntil([&](const Packet& p) {
      if (p.header.chid != qzCHID_CONFIG || p.header.type != qzTYPE_TAVREL_REPORT) return false;
      const auto report = p.As<qzPKT_TAVREL>();
      return report.mode == mode && report.flags == kind;
    });
  }
  // Channels 1 to 3 send their samples as they are, without the offset removal or a filter,
  // in the 30 kS/s group.
  void UnfilteredGroup() {
    for (uint32_t chan = 1; chan <= kChannels; ++chan) {
      qzPKT_CHANINFO info{};
      info.chan = chan;
      info.ainpopts = 0;
      client.Send(info, qzTYPE_CHANINFO_AINP_SET);
      info.smpgroup = 5;
      info.smpfilter = 0;
      client.Send(info, qzTYPE_CHANINFO_SAMPLING_SET);
      ASSERT_TRUE(client.WaitFor(qzCHID_CONFIG, qzTYPE_GROUPINFO_REPORT)) << program->Output();
    }
  }

  platform::testing::TestEnvironment env;
  Client client;
  std::unique_ptr<Program> program;
  std::string folder;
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
        comments[t] = p.As<qzPKT_COMMENT>().comment;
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
  std::map<uint64_t, std::string> comments;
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

  // Resumed, it plays the whole recording once (single play) and pauses at its end. The
  // last records of the recording wait in the processing stages while it is paused.
  Control(1, 0);
  const Played whole(UntilReport(1, 2));
  whole.ExpectTheRecording();
  EXPECT_EQ(whole.First(), 0u);
  EXPECT_GT(whole.Last(), uint64_t(kSamples - 200)) << program->Output();
  EXPECT_EQ(whole.digital, (std::map<uint64_t, uint32_t>{{kDigitalAt, 0xBEEF}}));
  EXPECT_EQ(whole.serial, (std::map<uint64_t, uint32_t>{{kSerialAt, 'A'}}));
  EXPECT_EQ(whole.comments, (std::map<uint64_t, std::string>{{kCommentAt, "note"}}));

  // A seek to 1,000, then a step to clock 1,500: the samples after the silent pre-roll at
  // their own times, the comment at 1,200, nothing of the events before 1,000.
  Control(2, 1000);
  const auto sought = UntilReport(2, 2);
  ASSERT_FALSE(sought.empty()) << program->Output();
  EXPECT_EQ(sought.back().As<qzPKT_TAVREL>().value, 1000u);
  Control(7, 1500);
  const Played stepped(UntilReport(7, 2));
  stepped.ExpectTheRecording();
  EXPECT_LE(stepped.First(), 1000u);
  EXPECT_EQ(stepped.Last(), 1499u);
  EXPECT_TRUE(stepped.digital.empty());
  EXPECT_TRUE(stepped.serial.empty());
  EXPECT_EQ(stepped.comments, (std::map<uint64_t, std::string>{{kCommentAt, "note"}}));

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
