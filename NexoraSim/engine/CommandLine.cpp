/*
 * Turns the program's arguments into network settings and a process-wide channel count. The
 * arguments are flattened into lower-case tokens, then a small state machine walks them and hands
 * each value token to the parser of the option before it. Network values land in the caller's
 * settings, while a channel count goes straight to the front-end count. ApplyNetworkDefaults
 * belongs after the parsing, because it takes an empty address or a zero port as not given.
 */
#include "NexoraSim/engine/CommandLine.h"

#include "NexoraSim/engine/FrontEndCount.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <sstream>

namespace nexora {

namespace {

// Joining before splitting means that one quoted argument with blanks inside becomes several
// tokens and an empty one vanishes: "--Network Inst=host" yields "--network" and "inst=host".
std::vector<std::string> LowerTokens(const std::vector<std::string>& argv) {
  std::string line;
  for (size_t k = 1; k < argv.size(); ++k) line += argv[k] + " ";
  std::transform(line.begin(), line.end(), line.begin(), [](unsigned char c) { return std::tolower(c); });
  std::vector<std::string> tokens;
  std::istringstream words(line);
  for (std::string token; words >> token;) tokens.push_back(token);
  return tokens;
}

// The decimal number at the start of `text` (0 when there is none).
uint32_t DecimalValue(std::string_view text) {
  // Stays 0 when from_chars finds no digits or the number exceeds 32 bits; text after the digits
  // is ignored, so "96x" gives 96.
  uint32_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// A count that cannot be laid out changes nothing and leaves its refusal in `refusals`.
void SetChannelCount(std::string_view token, std::vector<std::string>& refusals) {
  const uint32_t count = DecimalValue(token);
  if (SetFrontEndChannelCount(count)) return;
  refusals.push_back("--chancount " + std::string(token) +
                     " ignored: the channel count must be a multiple of 32 from 32 to 512.");
}

}  // namespace

void ParseNetworkOption(std::string_view text, NetworkSettings& settings) {
  const size_t equals = text.find('=');
  if (equals == std::string_view::npos || equals == 0) return;
  const std::string_view name = text.substr(0, equals);
  std::string_view address = text.substr(equals + 1);
  const size_t colon = address.find(':');
  const bool hasPort = colon != std::string_view::npos;
  const uint32_t port = hasPort ? DecimalValue(address.substr(colon + 1)) : 0;
  if (hasPort) address = address.substr(0, colon);
  if (name == "nexora") {
    settings.pcAddress = std::string(address);
    // Without a colon an earlier port is kept; a port that reads as 0 gets the default in
    // ApplyNetworkDefaults.
    if (hasPort) settings.pcPort = port;
    settings.pcAddressGiven = true;
  } else if (name == "inst") {
    settings.instAddress = std::string(address);
    if (hasPort) settings.instPort = port;
  }
}

void ParseCommandLine(const std::vector<std::string>& argv, NetworkSettings& settings,
                      std::vector<std::string>* messages) {
  enum class Expect { Option, NetworkValue, ChannelCount } expect = Expect::Option;
  std::vector<std::string> refusals;
  for (const std::string& token : LowerTokens(argv)) {
    // Pending values are tested before the keywords, so an address that contains "any" is not
    // mistaken for a network mode.
    if (expect == Expect::NetworkValue) {
      ParseNetworkOption(token, settings);
      expect = Expect::Option;
    } else if (expect == Expect::ChannelCount) {
      SetChannelCount(token, refusals);
      expect = Expect::Option;
    } else if (token.find("any") != std::string::npos) {
      settings.networkMode = kNetworkAny;
      settings.networkOption = true;
    } else if (token.find("loopback") != std::string::npos) {
      settings.networkMode = kNetworkLoopback;
      settings.networkOption = true;
    } else if (token.find("share") != std::string::npos) {
      settings.networkMode = kNetworkShare;
    } else if (token.rfind("--network", 0) == 0) {
      settings.networkOption = true;
      expect = Expect::NetworkValue;
    } else if (token.rfind("--chancount", 0) == 0) {
      expect = Expect::ChannelCount;
    }
  }
  // Each refusal says what the instrument gets instead, once every option is read.
  if (!messages) return;
  // With "--chancount 100 --chancount 256" the one message about 100 names 256 as the count in
  // force.
  for (std::string& refusal : refusals)
    messages->push_back(refusal + " The simulated instrument starts with " + std::to_string(FrontEndChannelCount()) +
                        " front-end channels.");
}

std::string DefaultInstrumentAddress() { return "10.86.41.128"; }

std::string DefaultPcAddress(unsigned instance) {
  static const char* const kPcAddresses[] = {"10.86.41.1", "10.86.41.2", "10.86.41.3", "10.86.41.4"};
  return kPcAddresses[instance < 4 ? instance : 0];
}

void ApplyNetworkDefaults(NetworkSettings& settings, unsigned instance, bool playbackServerRuns) {
  if (settings.instPort == 0) settings.instPort = kDefaultInstrumentPort;
  if (settings.pcPort == 0) settings.pcPort = kDefaultPcPort;
  if (settings.instAddress.empty()) {
    if (playbackServerRuns) {
      // The instrument address stays empty here, and a mode from the command line is overwritten.
      // Setting networkOption also keeps the last block from replacing the PC address.
      settings.networkMode = kNetworkPlaybackServer;
      settings.networkOption = true;
    } else {
      settings.instAddress = DefaultInstrumentAddress();
    }
  }
  if (settings.pcAddress.empty()) {
    settings.pcAddress = DefaultPcAddress(instance);
    settings.pcAddressGiven = false;
  }
  // The one simulated instrument is instrument 1 (index 0).
  if (!settings.networkOption) {
    // Instance 2 without a network option therefore ends with the first PC address, not the third.
    settings.pcAddress = DefaultPcAddress(0);
    settings.pcAddressGiven = false;
  }
}

}  // namespace nexora
