// The real program over UDP on loopback: run levels, the whole-configuration dump, channel
// and system requests with their refusals, malformed datagrams, the heartbeat and the
// protocol monitor while running, and the file upload.

#include "tavrelserver/tests/RecordingWriter.h"
#include "tavrelserver/tests/TavrelTestSupport.h"

#include "platform/kernel/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <map>

namespace {

using tavreltest::Client;
using tavreltest::Packet;
using tavreltest::Program;

class Server : public ::testing::Test {
 protected:
  // Starts the program for this test's client, with its own lock, and waits until it serves.
  void Start(std::vector<std::string> extra = {}, const std::string& image = tavreltest::kServer) {
    std::vector<std::string> arguments = client.NetworkOptions();
    arguments.insert(arguments.end(), {"--lockfile", "tavrel_server_test", "--audio", "none"});
    if (recording.empty()) arguments.push_back("-n");
    else arguments.push_back(recording);
    if (!recording.empty() && autostart) arguments.push_back("-A");
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    program = std::make_unique<Program>(env.folder(), arguments, image);
    ASSERT_TRUE(program->WaitForOutput("TAVREL Startup")) << program->Output();
    client.Take();  // what an earlier run of this test left
  }
  void TearDown() override {
    if (!program || !program->running()) return;
    client.SendSystem(qzTYPE_SYSINFO_RUNLEVEL_SET, 80);
    EXPECT_EQ(program->Wait(), 0) << program->Output();
  }
  void Run() { ASSERT_TRUE(client.BringToRunning()) << program->Output(); }
  std::vector<Packet> Dump() { return client.Dump(); }
  qzPKT_CHANINFO Channel(uint32_t chan, const std::vector<Packet>& dump) {
    for (const Packet& p : dump)
      if (p.header.type == qzTYPE_CHANINFO_REPORT && p.As<qzPKT_CHANINFO>().chan == chan) return p.As<qzPKT_CHANINFO>();
    return {};
  }

  platform::testing::TestEnvironment env;
  Client client;
  std::unique_ptr<Program> program;
  std::string recording;  // played from the start when set, else no file
  bool autostart = true;  // the recording plays without a controller's resume
};

TEST_F(Server, TheWholeConfigurationComesCompleteAndInOrder) {
  Start();
  const std::vector<Packet> dump = Dump();
  ASSERT_FALSE(dump.empty()) << program->Output();
  // Kinds in the order they go out, with their counts.
  std::vector<std::pair<uint16_t, int>> runs;
  for (const Packet& p : dump) {
    EXPECT_EQ(p.header.chid, qzCHID_CONFIG);
    EXPECT_EQ(p.header.instrument, 0xFF);  // the instrument number is not known yet
    if (runs.empty() || runs.back().first != p.header.type) runs.push_back({p.header.type, 0});
    ++runs.back().second;
  }
  const std::vector<std::pair<uint16_t, int>> expected = {
      {0x08, 1},  {0x21, 1},   {0x52, 1}, {0x53, 1}, {0x54, 272}, {0x55, 1}, {0x57, 1},   {0x5C, 1},   {0x30, 6},
      {0x23, 12}, {0x22, 14}, {0x40, 284}, {0x25, 1}, {0x26, 1}, {0x51, 544}, {0x28, 1}, {0x61, 1}, {0x27, 136},
      {0x63, 1},  // the plug-in information
      {0x10, 1},
  };
  EXPECT_EQ(runs, expected);
  // In order within their kinds, each of its record's length.
  uint32_t expectChan = 1, expectNTrode = 1;
  for (const Packet& p : dump) {
    if (p.header.type == 0x40) {
      EXPECT_EQ(p.bytes.size(), sizeof(qzPKT_CHANINFO));
      EXPECT_EQ(p.As<qzPKT_CHANINFO>().chan, expectChan++);
    }
    if (p.header.type == 0x27) {
      EXPECT_EQ(p.As<qzPKT_NTRODEINFO>().ntrode, expectNTrode++);
    }
  }
  const qzPKT_PROCINFO proc = dump[1].As<qzPKT_PROCINFO>();
  EXPECT_STREQ(proc.ident, "256-Channel player with Experiment I/O");
  EXPECT_EQ(proc.chancount, 284u);
  const qzPKT_SYSINFO sys = dump.back().As<qzPKT_SYSINFO>();
  EXPECT_EQ(sys.runlevel, 10u);
  EXPECT_EQ(sys.spikelen, 48u);
  EXPECT_EQ(Channel(284, dump).chancaps, 0x803u);
  EXPECT_STREQ(Channel(284, dump).label, "dout4");
  // Every datagram holds whole packets and at most 1,452 bytes.
  for (const auto& datagram : client.TakeDatagrams()) EXPECT_LE(datagram.size(), 1452u);
}

TEST_F(Server, RunLevelsFollowTheResetsAndEightyEndsTheProgram) {
  recording = tavreltest::WriteSignalRecording(env.folder(), 4, 2);
  autostart = false;
  Start();
  client.SendSystem(qzTYPE_SYSINFO_RUNLEVEL_SET, qzRUNLEVEL_SOFTRESET);  // not from start-up
  qzPKT_SYSINFO sys = client.WaitForSystemReport();
  EXPECT_EQ(sys.header.type, qzTYPE_SYSINFO_RUNLEVEL_REPORT);
  EXPECT_EQ(sys.runlevel, 10u);

  client.SendSystem(qzTYPE_SYSINFO_RUNLEVEL_SET, qzRUNLEVEL_HARDRESET);
  EXPECT_EQ(client.WaitForSystemReport().runlevel, 20u);  // the answer
  EXPECT_EQ(client.WaitForSystemReport().runlevel, 30u);  // the reset done
  client.SendSystem(qzTYPE_SYSINFO_RUNLEVEL_SET, qzRUNLEVEL_SOFTRESET);
  EXPECT_EQ(client.WaitForSystemReport().runlevel, 40u);
  sys = client.WaitForSystemReport();
  EXPECT_EQ(sys.runlevel, 50u);
  EXPECT_EQ(sys.header.instrument, 0);  // learned from the first system request
  qzPKT_TAVREL resume{};
  resume.mode = 1;  // value 0: resume the paused playback
  resume.speed = 1.0f;
  client.Send(resume, qzTYPE_TAVREL_SET);

  // Running: heartbeats every 300 samples, the protocol monitor every 32,768, stamped
  // with the sample clock.
  Packet heartbeat, monitor;
  ASSERT_TRUE(client.WaitFor(qzCHID_CONFIG, qzTYPE_HEARTBEAT, &heartbeat));
  EXPECT_EQ(heartbeat.header.time % 300, 0u);
  ASSERT_TRUE(client.WaitFor(qzCHID_CONFIG, qzTYPE_PROTOCOL_MONITOR, &monitor));
  ASSERT_TRUE(client.WaitFor(qzCHID_CONFIG, qzTYPE_PROTOCOL_MONITOR, &monitor));
  EXPECT_EQ(monitor.header.time % 32768, 0u);
  EXPECT_GE(monitor.As<qzPKT_PROTOCOL_MONITOR>().counter, 1u);
  EXPECT_GT(monitor.As<qzPKT_PROTOCOL_MONITOR>().sentpkts, 100u);  // the heartbeats since the last one

  // 79 is no level of its own: the processor keeps running; 80 ends it with status 0.
  client.SendSystem(qzTYPE_SYSINFO_RUNLEVEL_SET, 79);
  EXPECT_EQ(client.WaitForSystemReport().runlevel, 50u);
  EXPECT_TRUE(client.WaitFor(qzCHID_CONFIG, qzTYPE_HEARTBEAT));
  client.SendSystem(qzTYPE_SYSINFO_RUNLEVEL_SET, 80);
  EXPECT_EQ(program->Wait(), 0);
}

TEST_F(Server, RequestsOutsideTheirRangesAreRefusedAndMalformedDatagramsReset) {
  Start();
  Run();
  // The spike length is made even and must keep every report inside one datagram.
  client.SendSystem(qzTYPE_SYSINFO_SPKLEN_SET, 0, 47, 10);
  qzPKT_SYSINFO sys = client.WaitForSystemReport();
  EXPECT_EQ(sys.header.type, qzTYPE_SYSINFO_SPKLEN_REPORT);
  EXPECT_EQ(sys.spikelen, 48u);
  for (uint32_t length : {0u, 119u, 200u, 0xFFFFFFFFu}) {
    client.SendSystem(qzTYPE_SYSINFO_SPKLEN_SET, 0, length, 10);
    EXPECT_EQ(client.WaitForSystemReport().spikelen, 48u) << length;
  }
  client.SendSystem(qzTYPE_SYSINFO_SPKLEN_SET, 0, 20, 20);  // pretrigger outside the spike
  EXPECT_EQ(client.WaitForSystemReport().spikelen, 48u);
  client.SendSystem(qzTYPE_SYSINFO_SPKLEN_SET, 0, 117, 10);
  EXPECT_EQ(client.WaitForSystemReport().spikelen, 118u);

  // Channel 284 is answered, 285 is not; a channel set shorter than its record is refused.
  qzPKT_CHANINFO chan{};
  chan.chan = 284;
  chan.spkthrlevel = -77;
  client.Send(chan, qzTYPE_CHANINFO_THRESHOLD_SET);
  Packet report;
  ASSERT_TRUE(client.WaitFor(qzCHID_CONFIG, qzTYPE_CHANINFO_THRESHOLD_REPORT, &report));
  EXPECT_EQ(report.As<qzPKT_CHANINFO>().chan, 284u);
  EXPECT_EQ(report.As<qzPKT_CHANINFO>().spkthrlevel, -77);
  chan.chan = 285;
  client.Send(chan, qzTYPE_CHANINFO_THRESHOLD_SET);
  chan.chan = 5;
  chan.header.chid = qzCHID_CONFIG;
  chan.header.type = qzTYPE_CHANINFO_THRESHOLD_SET;
  chan.header.dlen = 10;
  client.SendBytes(&chan, 16 + 40);  // a datagram as long as its header says, but no threshold in it
  client.SendHeader(qzTYPE_CHANINFO_SET);
  chan.chan = 7;
  chan.spkgroup = 137;  // no such n-trode
  client.Send(chan, qzTYPE_CHANINFO_NTRODE_GROUP_SET);
  auto answered = client.CollectUntil([](const Packet& p) { return p.header.type == qzTYPE_CHANINFO_NTRODE_GROUP_REPORT; });
  ASSERT_FALSE(answered.empty());
  EXPECT_EQ(answered.back().As<qzPKT_CHANINFO>().chan, 7u);
  EXPECT_EQ(answered.back().As<qzPKT_CHANINFO>().spkgroup, 0u);  // kept
  for (const Packet& p : answered) {  // nothing for 285 or the short requests
    EXPECT_NE(p.header.type, qzTYPE_CHANINFO_THRESHOLD_REPORT) << p.As<qzPKT_CHANINFO>().chan;
    EXPECT_NE(p.header.type, qzTYPE_CHANINFO_REPORT);
  }

  // A datagram one byte longer than its header says: hard reset, reported at level 30.
  uint8_t datagram[17] = {};
  qzPKT_HEADER header{};
  header.chid = qzCHID_CONFIG;
  header.type = qzTYPE_CONFIG_ALL_REQUEST;
  memcpy(datagram, &header, sizeof header);
  client.SendBytes(datagram, sizeof datagram);
  EXPECT_EQ(client.WaitForSystemReport().runlevel, 30u);
  // Too short for any header, and longer than the longest request: the same.
  Run();
  client.SendBytes(datagram, 5);
  EXPECT_EQ(client.WaitForSystemReport().runlevel, 30u);
  std::vector<uint8_t> huge(2000, 0);
  header.dlen = (2000 - 16) / 4;
  memcpy(huge.data(), &header, sizeof header);
  Run();
  client.SendBytes(huge.data(), huge.size());
  EXPECT_EQ(client.WaitForSystemReport().runlevel, 30u);
}

TEST_F(Server, SampleGroupsAndPreviewsFlowWhileRunning) {
  recording = tavreltest::WriteSignalRecording(env.folder());
  Start();
  Run();
  // Channel 3 into group 2 (1 kS/s), channel 4 raw into group 6.
  qzPKT_CHANINFO chan{};
  chan.chan = 3;
  chan.smpgroup = 2;
  client.Send(chan, qzTYPE_CHANINFO_SAMPLING_SET);
  Packet group;
  ASSERT_TRUE(client.WaitFor(qzCHID_CONFIG, qzTYPE_GROUPINFO_REPORT, &group));
  EXPECT_EQ(group.As<qzPKT_GROUPINFO>().group, 2u);
  EXPECT_EQ(group.As<qzPKT_GROUPINFO>().length, 1u);
  EXPECT_EQ(group.As<qzPKT_GROUPINFO>().list[0], 3);
  chan.chan = 4;
  chan.ainpopts = qzAINPOPT_RAWSTREAM;
  client.Send(chan, qzTYPE_CHANINFO_AINP_SET);
  ASSERT_TRUE(client.WaitFor(qzCHID_CONFIG, qzTYPE_GROUPINFO_REPORT, &group));
  EXPECT_EQ(group.As<qzPKT_GROUPINFO>().group, 6u);
  EXPECT_EQ(group.As<qzPKT_GROUPINFO>().list[0], 4);

  // Group 2 data every 30 samples, one sample per listed channel.
  Packet data, next;
  ASSERT_TRUE(client.WaitFor(qzCHID_GROUP, 2, &data));
  ASSERT_TRUE(client.WaitFor(qzCHID_GROUP, 2, &next));
  EXPECT_EQ(data.header.dlen, 1);
  EXPECT_EQ((next.header.time - data.header.time) % 30, 0u);

  // The groups carry the analog-input chain's values: the raw group the recording's signal
  // (a 10 Hz sine of 100 with a spike of about -400 every 0.1 s), channel 5 in the 30 kS/s
  // group through a 50 Hz low pass the sine without its spikes.
  chan.chan = 5;
  chan.smpgroup = 5;
  chan.smpfilter = 4;
  client.Send(chan, qzTYPE_CHANINFO_SAMPLING_SET);
  int raw = 0, filtered = 0;
  int16_t rawMin = 0, filteredMin = 0, filteredMax = 0;
  client.CollectUntil([&](const Packet& p) {
    if (p.header.chid != qzCHID_GROUP || p.bytes.size() < 18) return false;
    int16_t value;
    memcpy(&value, p.bytes.data() + 16, sizeof value);
    if (p.header.type == 6 && ++raw) rawMin = std::min(rawMin, value);
    if (p.header.type == 5 && ++filtered > 100) {  // once the filter has settled
      filteredMin = std::min(filteredMin, value);
      filteredMax = std::max(filteredMax, value);
    }
    return raw >= 6000 && filtered >= 6000;
  });
  EXPECT_LE(rawMin, -250);
  EXPECT_GE(filteredMax, 60);
  EXPECT_GE(filteredMin, -150);

  // A preview request for one channel: 50 previews, 600 samples apart.
  client.SendHeader(qzTYPE_PREVIEW_ALL_REQUEST, qzCHID_PREVIEW_BASE + 9);
  ASSERT_TRUE(client.WaitFor(qzCHID_PREVIEW_BASE + 9, qzTYPE_PREVIEW_ACK_REPORT));
  std::vector<uint64_t> times;
  Packet preview;
  while (times.size() < 50 && client.WaitFor(qzCHID_PREVIEW_BASE + 9, qzTYPE_PREVIEW_REPORT, &preview))
    times.push_back(preview.header.time);
  ASSERT_EQ(times.size(), 50u);
  for (size_t k = 1; k < times.size(); ++k) EXPECT_EQ(times[k] - times[k - 1], 600u);
  EXPECT_FALSE(client.WaitFor(qzCHID_PREVIEW_BASE + 9, qzTYPE_PREVIEW_REPORT, nullptr, 200));
}

TEST_F(Server, TheFrontEndCountComesFromTheFileBesideTheProgram) {
  // A copy of the program in a folder of its own, with its "fe" file.
  const std::string folder = env.folder() + "/bin";
  mkdir(folder.c_str(), 0700);
  const std::string copy = folder + "/TavrelServer";
  {
    std::ofstream out(copy, std::ios::binary);
    out << tavreltest::ReadFile(tavreltest::kServer);
  }
  chmod(copy.c_str(), 0700);
  struct Case {
    int16_t value;
    const char* ident;
    uint32_t chancount;
  };
  for (const Case& c : {Case{64, "64-Channel player with Experiment I/O", 92}, Case{0, "256-Channel", 284},
                        Case{300, "256-Channel", 284}}) {
    std::ofstream(folder + "/fe", std::ios::binary).write(reinterpret_cast<const char*>(&c.value), 2);
    Start({}, copy);
    const std::vector<Packet> dump = Dump();
    ASSERT_FALSE(dump.empty()) << program->Output();
    const qzPKT_PROCINFO proc = dump[1].As<qzPKT_PROCINFO>();
    EXPECT_EQ(std::string(proc.ident).rfind(c.ident, 0), 0u) << proc.ident;
    EXPECT_EQ(proc.chancount, c.chancount);
    if (c.value == 64) {
      EXPECT_STREQ(Channel(64, dump).label, "chan64");
      EXPECT_STREQ(Channel(65, dump).label, "ainp1");  // the analog inputs follow at once
      EXPECT_STREQ(Channel(92, dump).label, "dout4");
      EXPECT_EQ(Channel(93, dump).chancaps, 0u);  // not reported: no such channel
    }
    TearDown();
  }
}

// One block of a new-form upload.
qzPKT_UPDATE UploadBlock(const char* name, uint32_t number, bool last, const std::string& data) {
  qzPKT_UPDATE block{};
  snprintf(block.filename, sizeof block.filename, "%s", name);
  block.blockseq = number;
  block.blockend = last ? 1 : 0;
  block.blocksiz = uint32_t(data.size());
  memcpy(block.block, data.data(), data.size());
  return block;
}

TEST_F(Server, UploadsAreRefusedUnlessAllowedAndStayInTheUploadFolder) {
  Start();
  client.SendSystem(qzTYPE_SYSINFO_RUNLEVEL_SET, qzRUNLEVEL_HARDRESET);
  EXPECT_EQ(client.WaitForSystemReport().runlevel, 20u);
  EXPECT_EQ(client.WaitForSystemReport().runlevel, 30u);
  client.Send(UploadBlock("/plain.txt", 0, true, "nobody asked"), qzTYPE_UPDATE_SET);
  EXPECT_FALSE(client.WaitFor(qzCHID_CONFIG, 0x71, nullptr, 500));
  TearDown();

  Start({"--allow-upload", "127.0.0.1"});
  client.SendSystem(qzTYPE_SYSINFO_RUNLEVEL_SET, qzRUNLEVEL_HARDRESET);
  client.WaitForSystemReport();
  EXPECT_EQ(client.WaitForSystemReport().runlevel, 30u);
  client.Send(UploadBlock("/extnroot/conf/new.cfg", 0, false, "first "), qzTYPE_UPDATE_SET);
  Packet ack;
  ASSERT_TRUE(client.WaitFor(qzCHID_CONFIG, 0x71, &ack));
  EXPECT_EQ(ack.As<qzPKT_UPDATE>().blockseq, 0u);
  client.Send(UploadBlock("/extnroot/conf/new.cfg", 3, false, "lost "), qzTYPE_UPDATE_SET);  // out of order
  client.Send(UploadBlock("/extnroot/conf/new.cfg", 1, true, "second"), qzTYPE_UPDATE_SET);
  ASSERT_TRUE(client.WaitFor(qzCHID_CONFIG, 0x71, &ack));
  EXPECT_EQ(ack.As<qzPKT_UPDATE>().blockseq, 1u);
  Packet log;
  ASSERT_TRUE(client.WaitFor(qzCHID_CONFIG, qzTYPE_LOG_REPORT, &log));
  EXPECT_STREQ(log.As<qzPKT_LOG>().desc, "Name:/extnroot/conf/new.cfg Size:12");
  EXPECT_EQ(tavreltest::ReadFile(env.rootFolder() + "/upload/extnroot/conf/new.cfg"), "first second");

  for (const char* name : {"/../escape.txt", "/a/../../escape.txt", "C:\\escape.txt", "c:/escape.txt", "/"}) {
    client.Send(UploadBlock(name, 0, true, "x"), qzTYPE_UPDATE_SET);
    EXPECT_FALSE(client.WaitFor(qzCHID_CONFIG, 0x71, nullptr, 300)) << name;
  }
  struct stat st {};
  EXPECT_NE(stat((env.rootFolder() + "/escape.txt").c_str(), &st), 0);
  EXPECT_NE(stat((env.folder() + "/escape.txt").c_str(), &st), 0);

  // An upload that never reached its last block leaves nothing behind when the program ends.
  client.Send(UploadBlock("/unfinished.bin", 0, false, "part"), qzTYPE_UPDATE_SET);
  ASSERT_TRUE(client.WaitFor(qzCHID_CONFIG, 0x71));
  TearDown();
  std::vector<std::string> left;
  if (DIR* folder = opendir((env.rootFolder() + "/upload").c_str())) {
    while (dirent* entry = readdir(folder))
      if (entry->d_name[0] == '.' && strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
        left.push_back(entry->d_name);
    closedir(folder);
  }
  EXPECT_TRUE(left.empty()) << left.front();
}

}  // namespace
