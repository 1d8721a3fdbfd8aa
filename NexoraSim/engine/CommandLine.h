#pragma once
// The main program's own command-line options: the front-end channel count of the
// simulated instrument and the instrument network settings. The network settings are
// only kept and handed to the simulated instrument, which serves every instrument in
// process and uses none of them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nexora {

enum NetworkMode : uint32_t {
  kNetworkNone = 0,
  kNetworkAny = 1,
  kNetworkLoopback = 2,
  kNetworkPlaybackServer = 3,
  kNetworkShare = 4,
};

constexpr uint32_t kDefaultInstrumentPort = 51001;
constexpr uint32_t kDefaultPcPort = 51002;

struct NetworkSettings {
  std::string instAddress;
  std::string pcAddress;
  uint32_t instPort = 0;
  uint32_t pcPort = 0;
  bool pcAddressGiven = false;
  uint32_t networkMode = kNetworkNone;
  bool networkOption = false;
};

// Reads the options from the program's arguments (argv[0] is the program). The text is
// lower-cased and split at blanks first, so options work in any letter case and
// addresses come out in lower case. A `--chancount` value that cannot be laid out
// (multiples of 32 from 32 to 512) changes nothing and leaves a message for the user in
// `messages`, which also says the count the simulated instrument will have.
void ParseCommandLine(const std::vector<std::string>& argv, NetworkSettings& settings,
                      std::vector<std::string>* messages = nullptr);

// One `--network` value: "nexora=address[:port]" (this PC) or "inst=address[:port]".
void ParseNetworkOption(std::string_view text, NetworkSettings& settings);

// The default addresses: one fixed instrument host and one PC address per instance
// (0..3), all in one private subnet.
std::string DefaultInstrumentAddress();
std::string DefaultPcAddress(unsigned instance);

// Fills what the command line left open: ports, the instrument address (or the playback
// server's mode when `playbackServerRuns`) and the PC address of the instance.
void ApplyNetworkDefaults(NetworkSettings& settings, unsigned instance, bool playbackServerRuns);

}  // namespace nexora
