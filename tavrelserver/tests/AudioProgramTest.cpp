// The real program's audio output: RTP and RTCP to the local host's ports 5006 and 5007
// while an audio output is on, and PortAudio with and without a sound device. The RTP
// ports are fixed: a test that cannot bind them says so and is skipped.

#include "tavrelserver/tests/RecordingWriter.h"
#include "tavrelserver/tests/TavrelTestSupport.h"

#include "platform/kernel/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

namespace {

using tavreltest::Client;
using tavreltest::Program;
using tavreltest::SleepMs;

using Datagram = std::vector<uint8_t>;

using tavreltest::NetU16;
using tavreltest::NetU32;

// Datagrams arriving at a fixed port of the local host, gathered by a thread of its own.
class Probe {
 public:
  explicit Probe(uint16_t port) {
    socket_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int big = 4 << 20;
    setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
    timeval timeout{0, 20000};
    setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bound_ = bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (bound_) reader_ = std::thread([this] { Read(); });
  }
  ~Probe() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    close(socket_);
  }
  bool bound() const { return bound_; }
  std::vector<Datagram> Take() {
    std::lock_guard<std::mutex> hold(lock_);
    return std::exchange(datagrams_, {});
  }
  // Gathers until `count` datagrams came (all of them), or `ms` passed (those there were).
  std::vector<Datagram> Gather(size_t count, int ms = 20000) {
    std::vector<Datagram> all;
    for (int waited = 0; all.size() < count && waited <= ms; waited += 10) {
      for (Datagram& d : Take()) all.push_back(std::move(d));
      if (all.size() < count) SleepMs(10);
    }
    return all;
  }
  // Whether the datagrams stop: none came for `quietMs` on end within `limitMs` (one already
  // on its way when the sender stopped may still come first, late on a loaded machine).
  bool FallsQuiet(int quietMs, int limitMs = 20000) {
    const auto start = std::chrono::steady_clock::now();
    auto heard = start;
    for (auto now = start; now - start < std::chrono::milliseconds(limitMs); now = std::chrono::steady_clock::now()) {
      if (!Take().empty())
        heard = now;
      else if (now - heard >= std::chrono::milliseconds(quietMs))
        return true;
      SleepMs(10);
    }
    return false;
  }

 private:
  void Read() {
    Datagram buffer(2048);
    while (!stop_) {
      const ssize_t got = recv(socket_, buffer.data(), buffer.size(), 0);
      if (got <= 0) continue;
      std::lock_guard<std::mutex> hold(lock_);
      datagrams_.emplace_back(buffer.begin(), buffer.begin() + got);
    }
  }

  int socket_ = -1;
  bool bound_ = false;
  std::atomic<bool> stop_{false};
  std::mutex lock_;
  std::vector<Datagram> datagrams_;
  std::thread reader_;
};

class AudioProgram : public ::testing::Test {
 protected:
  void Start(const std::string& method) {
    std::vector<std::string> arguments = client.NetworkOptions();
    // The audio clock runs while a recording plays.
    const std::string recording = tavreltest::WriteSignalRecording(env.folder(), 4, 1);
    arguments.insert(arguments.end(), {recording, "-A", "--lockfile", "tavrel_audio_program", "--audio", method});
    program = std::make_unique<Program>(env.folder(), arguments);
  }
  // Switches the first audio output (channel 277) on or off as a client does.
  void SwitchAudio(bool on) {
    qzPKT_CHANINFO chan{};
    chan.chan = 277;
    chan.aoutopts = on ? qzAOUTOPT_CONTINUOUS : 0;
    chan.monitorHigh = 5;
    client.Send(chan, qzTYPE_CHANINFO_AOUT_SET);
    ASSERT_TRUE(client.WaitFor(qzCHID_CONFIG, qzTYPE_CHANINFO_AOUT_REPORT)) << program->Output();
  }
  void Stop() {
    client.SendSystem(qzTYPE_SYSINFO_RUNLEVEL_SET, 80);
    EXPECT_EQ(program->Wait(), 0) << program->Output();
  }

  platform::testing::TestEnvironment env;
  Client client;
  std::unique_ptr<Program> program;
};

TEST_F(AudioProgram, RtpPacketsAndReportsFlowWhileAnAudioOutputIsOn) {
  Probe rtp(5006), rtcp(5007);
  if (!rtp.bound() || !rtcp.bound()) GTEST_SKIP() << "ports 5006 and 5007 of the local host are taken: RTP not checked";
  Start("rtp");
  ASSERT_TRUE(program->WaitForOutput("TAVREL Startup")) << program->Output();
  EXPECT_NE(program->Output().find("initializing audio network : done, snd="), std::string::npos);
  client.Take();
  ASSERT_TRUE(client.BringToRunning()) << program->Output();
  EXPECT_TRUE(rtp.Gather(1, 300).empty());  // paused while both outputs are off

  SwitchAudio(true);
  const std::vector<Datagram> packets = rtp.Gather(101);
  ASSERT_GE(packets.size(), 101u) << program->Output();
  for (size_t n = 0; n < packets.size(); ++n) {
    ASSERT_EQ(packets[n].size(), 652u);
    EXPECT_EQ(packets[n][0], 0x80);
    EXPECT_EQ(packets[n][1], 96);
    EXPECT_EQ(NetU16(packets[n], 2), n + 1) << n;
    EXPECT_EQ(NetU32(packets[n], 4), 160 * (n + 1)) << n;
  }
  // A report goes with every 100th packet of the audio clock (the first one comes sooner
  // when the output was switched on between two reports).
  const std::vector<Datagram> reports = rtcp.Gather(2);
  ASSERT_EQ(reports.size(), 2u);
  for (const Datagram& report : reports) {
    ASSERT_EQ(report.size(), 52u);
    EXPECT_EQ(report[1], 200);
    EXPECT_EQ(NetU32(report, 16), 160 * NetU32(report, 20));  // time stamp of the packet it goes with
    EXPECT_EQ(memcmp(report.data() + 4, packets[0].data() + 8, 4), 0);
  }
  EXPECT_EQ(NetU32(reports[1], 20) - NetU32(reports[0], 20), 100u);
  EXPECT_EQ(NetU32(reports[1], 8) * 1000000 + NetU32(reports[1], 12) - (NetU32(reports[0], 8) * 1000000 + NetU32(reports[0], 12)),
            2000000u);  // two seconds of audio time apart

  // The last output off: the packets stop.
  SwitchAudio(false);
  EXPECT_TRUE(rtp.FallsQuiet(500));
  Stop();
}

TEST_F(AudioProgram, PortAudioWithoutASoundDeviceEndsTheStartUpWithItsText) {
  Start("portaudio");
  const int status = program->Wait(20000);
  const std::string output = program->Output();
  if (status < 0 || output.find("TAVREL Startup") != std::string::npos)
    GTEST_SKIP() << "this machine has a sound device: the failure is not checked";
  EXPECT_EQ(status, 1) << output;
  EXPECT_NE(output.find("Unable to open PortAudio\n please use '--audio' switch to disable or change audio output "
                        "device\n"),
            std::string::npos)
      << output;
}

TEST_F(AudioProgram, PortAudioPlaysOnASilentDeviceAndEndsCleanly) {
  // A sound system whose default device takes everything and plays nothing.
  const std::string config = env.folder() + "/asound.conf";
  std::ofstream(config) << "pcm.!default { type null }\n";
  setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
  Start("portaudio");
  unsetenv("ALSA_CONFIG_PATH");
  if (!program->WaitForOutput("TAVREL Startup"))
    GTEST_SKIP() << "no silent sound device could be opened here:\n" << program->Output();
  client.Take();
  ASSERT_TRUE(client.BringToRunning()) << program->Output();
  SwitchAudio(true);
  SleepMs(300);
  SwitchAudio(false);
  Stop();
  EXPECT_EQ(program->Output().find("Unable"), std::string::npos) << program->Output();
}

}  // namespace
