/*
 * Sends one text to a serial port by opening, configuring and writing in that order; the first
 * step to fail ends the attempt and supplies the error text.
 */
#include "File/core/SerialOutput.h"

#include "File/core/RecorderTexts.h"
#include "platform/kernel/SerialPort.h"

namespace filecore {

std::optional<std::string> WriteToSerialPort(const std::string& device, std::string_view text) {
  // No device means nothing to send, which counts as success.
  if (device.empty()) return std::nullopt;
  platform::SerialPort port;
  switch (port.Open(device)) {
    case platform::SerialResult::kOk: break;
    case platform::SerialResult::kNotFound: return kSerialMissingText;
    default: return kSerialErrorText;
  }
  if (port.Configure115200_8N1() != platform::SerialResult::kOk) return kSerialSettingsText;
  if (port.Write(text) != platform::SerialResult::kOk) return kSerialWriteText;
  return std::nullopt;
}

}  // namespace filecore
