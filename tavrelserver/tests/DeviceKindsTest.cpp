// The real program with each kind of data source: the ones without a source here stop with
// their reason and the playback streams at any speed (the live links: LinkProgramTest.cpp).

#include "tavrelserver/tests/RecordingWriter.h"
#include "tavrelserver/tests/TavrelTestSupport.h"

#include "platform/kernel/testing/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

using tavreltest::Client;
using tavreltest::Packet;
using tavreltest::Program;
using tavreltest::RunToEnd;

// Starts the real program on a chosen data source, brings it to running through a client, and
// checks what it prints, sends and returns. Each test adds its own options to a common set that
// names one lock, so a program has to end before the next one starts.
class DeviceKinds : public ::testing::Test {
 protected:
  // The extra options go last, after the client's network options and the common lock and audio
  // settings.
  std::vector<std::string> Arguments(std::vector<std::string> extra) {
    std::vector<std::string> arguments = client.NetworkOptions();
    arguments.insert(arguments.end(), {"--lockfile", "tavrel_device_kinds", "--audio", "none"});
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return arguments;
  }

  platform::testing::TestEnvironment env;
  Client client;
};

TEST_F(DeviceKinds, KindsWithoutASourceHereRunUntilTheirFirstSampleAndSayWhy) {
  for (const char* kind : {"Emulator", "LSL"}) {
    Program program(env.folder(), Arguments({"--device", kind, "-n"}));
    ASSERT_TRUE(program.WaitForOutput("TAVREL Startup")) << program.Output();
    client.Take();
    ASSERT_TRUE(client.BringToRunning()) << program.Output();
    // No stop request is sent: the program has to end by itself, and with status 0, as a missing
    // source is not treated as an error.
    EXPECT_EQ(program.Wait(), 0) << program.Output();
    const std::string output = program.Output();
    EXPECT_NE(output.find(std::string("The ") + kind + " device is not available here: the processor stops\n"),
              std::string::npos)
        << output;
    // No audio method: nothing of it is said.
    EXPECT_EQ(output.find("PortAudio"), std::string::npos) << output;
    EXPECT_EQ(output.find("audio network"), std::string::npos) << output;
  }
}

TEST_F(DeviceKinds, PlaybackAsFastAsItCanStillSendsEverySampleGroupPacketInOrder) {
  const std::string recording = tavreltest::WriteSignalRecording(env.folder());
  Program program(env.folder(), Arguments({recording, "-A", "--speed", "0", "--route", "ain2=audout1", "--sleep", "0"}));
  ASSERT_TRUE(program.WaitForOutput("TAVREL Startup")) << program.Output();
  client.Take();
  ASSERT_TRUE(client.BringToRunning()) << program.Output();
  qzPKT_CHANINFO chan{};
  chan.chan = 3;
  chan.smpgroup = 1;  // 500 S/s: a packet every 60 samples
  client.Send(chan, qzTYPE_CHANINFO_SAMPLING_SET);
  std::vector<uint64_t> times;
  Packet data;
  while (times.size() < 200 && client.WaitFor(qzCHID_GROUP, 1, &data)) times.push_back(data.header.time);
  // The loop also ends when a wait fails, so the count is checked before the times are compared.
  ASSERT_EQ(times.size(), 200u) << program.Output();
  // A lost packet would give 120 and a repeated one 0. The times are unsigned, so a step backwards
  // becomes a huge number and fails as well.
  for (size_t k = 1; k < times.size(); ++k) ASSERT_EQ(times[k] - times[k - 1], 60u) << k;
  client.SendSystem(qzTYPE_SYSINFO_RUNLEVEL_SET, 80);
  EXPECT_EQ(program.Wait(), 0) << program.Output();
}

}  // namespace
