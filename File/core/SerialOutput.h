#pragma once
// The current file name on a serial port, for equipment that labels its own recordings:
// 115200 baud, 8 data bits, no parity, one stop bit, the name's bytes without terminator.

#include <optional>
#include <string>
#include <string_view>

namespace filecore {

// Writes `text` to the port `device` (nothing happens for an empty device). Nothing on
// success, else the message to show: "Serial port does not exist", "Serial port error",
// "Can't set serial port properties" or "Can't write to serial port".
std::optional<std::string> WriteToSerialPort(const std::string& device, std::string_view text);

}  // namespace filecore
