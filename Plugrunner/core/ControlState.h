#pragma once
// What the dialog enables, from the instrument's state and the texts typed.

#include <cstdint>
#include <optional>
#include <string>

namespace plugrunner {

struct InstrumentState {
  bool connected = false;
  int64_t runLevel = -1;       // -1 when not connected
  std::optional<int32_t> error;  // a library error that stopped the reading
};

// Asks the library: a closed instance is "not connected", any other failure an error.
InstrumentState ReadInstrumentState(uint32_t instance);

struct Enables {
  bool connect = false, disconnect = false, reboot = false, browse = false, fileList = false;
  bool commandList = false, command = false, run = false, standby = false, upload = false;
  bool operator==(const Enables&) const = default;
};

Enables ComputeEnables(bool connected, int64_t runLevel, const std::string& commandText, const std::string& fileText);
// While Connect waits for the instrument: only Disconnect, which ends the attempt.
Enables ConnectingEnables();

}  // namespace plugrunner
