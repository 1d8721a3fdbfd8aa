/*
 * Checks how command-line arguments become NetworkSettings and a front-end channel count, and how
 * defaults then fill the gaps. ParseCommandLine writes the settings and collects a message for
 * each refused count; ApplyNetworkDefaults runs on settings already parsed. The channel count
 * lives outside NetworkSettings and is shared by the tests, so they set it to 512 before parsing
 * and again at the end.
 */
#include "NexoraSim/engine/CommandLine.h"
#include "NexoraSim/engine/FrontEndCount.h"

#include <gtest/gtest.h>

namespace {

using nexora::NetworkSettings;

// One command line without the program name, and the state expected after parsing alone: an
// address left out stays empty and a port left out stays 0. The last field is the number of
// messages, not their text.
struct CommandLineCase {
  const char* line;
  uint32_t mode;
  bool option;
  const char* instAddress;
  uint32_t instPort;
  const char* pcAddress;
  uint32_t pcPort;
  bool pcGiven;
  uint32_t channels;
  size_t messages;
};

// Names match in any case, and host names come out in lower case. A bad count leaves 512 and adds
// one message. A --network with an unknown key, an empty key or no value still sets the option
// flag but changes no address. "share" sets a mode without that flag, unlike "company" and
// "LOOPBACK".
const CommandLineCase kCases[] = {
    {"", 0, false, "", 0, "", 0, false, 512, 0},
    {"--chancount 256", 0, false, "", 0, "", 0, false, 256, 0},
    {"--CHANCOUNT 64 --instance 2", 0, false, "", 0, "", 0, false, 64, 0},
    {"--chancount 0", 0, false, "", 0, "", 0, false, 512, 1},
    {"--chancount many", 0, false, "", 0, "", 0, false, 512, 1},  // the value, although it holds "any"
    {"--chancount 600", 0, false, "", 0, "", 0, false, 512, 1},
    {"--chancount 100", 0, false, "", 0, "", 0, false, 512, 1},
    {"--network inst=Host.Example:6000", 0, true, "host.example", 6000, "", 0, false, 512, 0},
    {"--network nexora=10.1.2.3", 0, true, "", 0, "10.1.2.3", 0, true, 512, 0},
    {"--network nexora=a:7000 --network inst=b", 0, true, "b", 0, "a", 7000, true, 512, 0},
    {"--network other=a:1 --network =b --network", 0, true, "", 0, "", 0, false, 512, 0},
    {"company", 1, true, "", 0, "", 0, false, 512, 0},
    {"LOOPBACK", 2, true, "", 0, "", 0, false, 512, 0},
    {"share", 4, false, "", 0, "", 0, false, 512, 0},
    {"x--networky inst=a", 0, false, "", 0, "", 0, false, 512, 0},
};

TEST(CommandLine, OptionsAndNetworkSettings) {
  for (const CommandLineCase& c : kCases) {
    SCOPED_TRACE(c.line);
    nexora::SetFrontEndChannelCount(512);
    std::vector<std::string> argv{"Nexora"};
    std::string line = c.line;
    // Splits at single spaces. An empty line adds no argument, so only the program name is parsed.
    for (size_t start = 0, end; start < line.size(); start = end + 1) {
      end = line.find(' ', start);
      if (end == std::string::npos) end = line.size();
      argv.push_back(line.substr(start, end - start));
    }
    NetworkSettings s;
    std::vector<std::string> messages;
    nexora::ParseCommandLine(argv, s, &messages);
    EXPECT_EQ(s.networkMode, c.mode);
    EXPECT_EQ(s.networkOption, c.option);
    EXPECT_EQ(s.instAddress, c.instAddress);
    EXPECT_EQ(s.instPort, c.instPort);
    EXPECT_EQ(s.pcAddress, c.pcAddress);
    EXPECT_EQ(s.pcPort, c.pcPort);
    EXPECT_EQ(s.pcAddressGiven, c.pcGiven);
    EXPECT_EQ(nexora::FrontEndChannelCount(), c.channels);
    EXPECT_EQ(messages.size(), c.messages);
  }
  nexora::SetFrontEndChannelCount(512);
}

// A refusal tells the user what the instrument gets instead: the count of the options
// that were accepted, or the default.
TEST(CommandLine, ARefusedChannelCountSaysWhatTheInstrumentGets) {
  // In the second case 600 is refused before 64 is read, yet its message must name 64, so the text
  // depends on the options that follow it.
  for (const auto& [line, count] : {std::pair<std::vector<std::string>, const char*>{{"Nexora", "--chancount", "600"}, "512"},
                                    {{"Nexora", "--chancount", "600", "--chancount", "64"}, "64"}}) {
    nexora::SetFrontEndChannelCount(512);
    NetworkSettings s;
    std::vector<std::string> messages;
    nexora::ParseCommandLine(line, s, &messages);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], std::string("--chancount 600 ignored: the channel count must be a multiple of 32 from 32 "
                                       "to 512. The simulated instrument starts with ") +
                               count + " front-end channels.");
  }
  nexora::SetFrontEndChannelCount(512);
}

TEST(CommandLine, DefaultsFillWhatTheCommandLineLeftOpen) {
  NetworkSettings given;
  // The option's value is parsed directly here, without ParseCommandLine, so the next line sets
  // the flag by hand.
  nexora::ParseNetworkOption("nexora=10.1.2.3", given);
  given.networkOption = true;
  nexora::ApplyNetworkDefaults(given, 2, false);
  EXPECT_EQ(given.instPort, nexora::kDefaultInstrumentPort);
  EXPECT_EQ(given.pcPort, nexora::kDefaultPcPort);
  EXPECT_EQ(given.instAddress, nexora::DefaultInstrumentAddress());
  EXPECT_EQ(given.pcAddress, "10.1.2.3");
  EXPECT_TRUE(given.pcAddressGiven);

  // Without a network option the one simulated instrument talks to the first PC address.
  NetworkSettings none;
  // The 3 passed in does not pick the address: the result is still DefaultPcAddress(0). The given
  // flag stays false, which tells a filled-in address from one the user typed.
  nexora::ApplyNetworkDefaults(none, 3, false);
  EXPECT_EQ(none.pcAddress, nexora::DefaultPcAddress(0));
  EXPECT_FALSE(none.pcAddressGiven);

  NetworkSettings playback;
  // With true as the last argument, the playback mode and the option flag are set although no
  // option was given, and the instrument address stays empty.
  nexora::ApplyNetworkDefaults(playback, 0, true);
  EXPECT_EQ(playback.networkMode, nexora::kNetworkPlaybackServer);
  EXPECT_TRUE(playback.networkOption);
  EXPECT_TRUE(playback.instAddress.empty());
}

}  // namespace
