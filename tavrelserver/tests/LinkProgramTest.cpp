// The real program with a live link on the simulated USB FIFO device (a scenario file named
// in the environment): the headstage's and the Skyvo instrument's ramps arrive as
// sample-group packets at a UDP client, and the program shuts down promptly: the exit
// handler ends the acquisition thread through its quit flag.

#include "tavrelserver/host/links/ftdiDriver.h"
#include "tavrelserver/tests/TavrelTestSupport.h"

#include "platform/kernel/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

namespace {

using tavreltest::Client;
using tavreltest::Packet;
using tavreltest::Program;

class LinkProgram : public ::testing::Test {
 protected:
  void UseScenario(const std::string& text) {
    const std::string path = env.folder() + "/scenario.txt";
    std::ofstream(path) << text;
    setenv(ftd::FTDI_SIMULATOR_ENV, path.c_str(), 1);  // the program started next inherits it
  }
  void TearDown() override { unsetenv(ftd::FTDI_SIMULATOR_ENV); }
  std::vector<std::string> Arguments(const char* device) {
    std::vector<std::string> arguments = client.NetworkOptions();
    arguments.insert(arguments.end(), {"--lockfile", "tavrel_link_program", "--audio", "none", "--device", device});
    return arguments;
  }
  // Channel 1 as the device gives it (no offset removal, no filter) in the 30 kS/s group: the
  // values of `count` packets in a row, each a sample period apart. Records that went through
  // the filter stage before the request are still in the stages (a few hundred at most): the
  // first thousand values are passed over.
  std::vector<int16_t> RampOfChannelOne(Program& program, size_t count) {
    EXPECT_TRUE(tavreltest::SendUnfiltered(client, 1)) << program.Output();
    std::vector<int16_t> values;
    std::vector<uint64_t> times;
    Packet data;
    for (size_t passed = 0; passed < 1000 && client.WaitFor(qzCHID_GROUP, 5, &data);) ++passed;
    while (values.size() < count && client.WaitFor(qzCHID_GROUP, 5, &data)) {
      int16_t value = 0;
      memcpy(&value, data.bytes.data() + qzPKT_HEADER_SIZE, sizeof value);
      values.push_back(value);
      times.push_back(data.header.time);
    }
    EXPECT_EQ(values.size(), count) << program.Output();
    for (size_t k = 1; k < times.size(); ++k) EXPECT_EQ(times[k] - times[k - 1], 1u) << k;
    return values;
  }
  // Whether `after` is the sample that follows `before` on the device's ramp: the processor
  // reports 32768 minus the device's word, so the word rises by one (modulo 2^16) where the
  // value falls by one; the word 0 comes out as 32767, the largest value a sample holds.
  static bool Follows(int16_t before, int16_t after) {
    const auto word = [](int16_t value) { return uint16_t(32768 - int32_t(value)); };
    if (word(after) == uint16_t(word(before) + 1)) return true;
    return after == INT16_MAX && (before == INT16_MIN + 1 || before == INT16_MAX);
  }
  // Asks for the exit run level: the milliseconds until the program has ended (for the
  // record: how long it takes depends on the machine).
  long ShutDown(Program& program) {
    const auto asked = std::chrono::steady_clock::now();
    client.SendSystem(qzTYPE_SYSINFO_RUNLEVEL_SET, 80);
    EXPECT_EQ(program.Wait(), 0) << program.Output();
    return long(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked).count());
  }

  // A prompt shutdown: the exit handler tells the acquisition thread to quit, the thread
  // sees it at its next poll (the simulated device never blocks a read) and says so, and
  // the handler's join returns to the end of the shutdown. A thread that did not see it
  // would hold the program past the wait; one that ended by a failure says that instead.
  static void ExpectTheExitHandlerEndedTheAcquisition(const std::string& output) {
    const size_t exiting = output.find("We are now exiting");
    ASSERT_NE(exiting, std::string::npos) << output;
    const size_t quitting = output.find("Quitting\n", exiting);
    ASSERT_NE(quitting, std::string::npos) << output;
    EXPECT_NE(output.find("done\n", quitting), std::string::npos) << output;
    EXPECT_EQ(output.find("FTDI ", exiting), std::string::npos) << output;
  }

  platform::testing::TestEnvironment env;
  Client client;
};

TEST_F(LinkProgram, EachLinkStreamsItsDevicesRampAsSampleGroupPacketsAndShutsDownPromptly) {
  struct Case {
    const char* device;
    const char* scenario;
    const char* opened;
  };
  const Case cases[] = {
      {"Halvix", "device 1 Halvix Direct A\nramp 128 30000\n", "Sucessfully opened Halvix Direct (FTDI)\n"},
      {"Skyvo", "device 2 Skyvo 1 A\nramp skyvo 30000\n", "Sucessfully opened Skyvo\n"},
  };
  for (const Case& c : cases) {
    UseScenario(c.scenario);
    Program program(env.folder(), Arguments(c.device));
    ASSERT_TRUE(program.WaitForOutput("TAVREL Startup")) << program.Output();
    EXPECT_NE(program.Output().find(c.opened), std::string::npos) << program.Output();
    client.Take();
    ASSERT_TRUE(client.BringToRunning()) << program.Output();
    const std::vector<int16_t> values = RampOfChannelOne(program, 3000);
    // The device's word rises by one a sample: a lost or repeated record breaks the ramp.
    for (size_t k = 1; k < values.size(); ++k)
      ASSERT_TRUE(Follows(values[k - 1], values[k]))
          << c.device << " sample " << k << ": " << values[k - 1] << " then " << values[k] << "\n"
          << program.Output();
    RecordProperty(std::string(c.device) + "_shutdown_ms", std::to_string(ShutDown(program)));
    ExpectTheExitHandlerEndedTheAcquisition(program.Output());
  }
}

TEST_F(LinkProgram, WithoutADeviceTheLinksSayWhyAndEndTheStartUp) {
  UseScenario("# no device attached\n");
  struct Case {
    const char* device;
    std::vector<const char*> texts;
  };
  const Case cases[] = {
      {"Halvix",
       {"FTDI Halvix Direct device not found\n", "Halvix: Could not load the Cheetah.dll.\n",
        "Unable to open Halvix Direct\n"}},
      {"Skyvo", {"Skyvo device not found\n", "Skyvo: Could not detect presence of Skyvo.\n", "Unable to open Skyvo\n"}},
  };
  for (const Case& c : cases) {
    const auto [status, output] = tavreltest::RunToEnd(env.folder(), Arguments(c.device));
    EXPECT_EQ(status, 1) << output;
    for (const char* text : c.texts) EXPECT_NE(output.find(text), std::string::npos) << text << output;
  }
}

}  // namespace
