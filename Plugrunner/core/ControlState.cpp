#include "Plugrunner/core/ControlState.h"

#include "Plugrunner/sdk/qzsdk.h"

namespace plugrunner {

InstrumentState ReadInstrumentState(uint32_t instance) {
  InstrumentState state;
  qzSdkVersion version{};
  const qzSdkResult result = qzSdkGetVersion(instance, &version);
  if (result == QZSDK_ALREADY_CLOSED) return state;
  if (result != QZSDK_SUCCESS) {
    state.error = result;
    return state;
  }
  uint32_t level = 0;
  const qzSdkResult levelResult = qzSdkGetSystemRunLevel(instance, &level, nullptr, nullptr);
  if (levelResult != QZSDK_SUCCESS) {
    state.error = levelResult;
    return state;
  }
  state.connected = true;
  state.runLevel = level;
  return state;
}

Enables ComputeEnables(bool connected, int64_t runLevel, const std::string& commandText, const std::string& fileText) {
  Enables e;
  e.connect = !connected;
  e.disconnect = e.reboot = e.browse = e.fileList = e.commandList = connected;
  e.command = connected && !commandText.empty();
  e.run = runLevel == 30;
  // Standby is a hard reset, which also leads out of start-up: without it a processor that
  // nobody else has reset could never be run from here.
  e.standby = runLevel == 50 || runLevel == 10;
  e.upload = connected && !fileText.empty() && runLevel == 30;
  return e;
}

Enables ConnectingEnables() {
  Enables e;
  e.disconnect = true;
  return e;
}

}  // namespace plugrunner
