#pragma once
// A serial port for short outgoing texts: opened for exclusive use (no other program may
// open it while it is held), set to 115200 baud, 8 data bits, no parity, one stop bit,
// raw bytes, and written in full. Tests use one end of a pseudo-terminal pair.

#include <string>
#include <string_view>

namespace platform {

enum class SerialResult {
  kOk,
  kNotFound,       // no device at that path
  kOpenFailed,     // it exists but cannot be opened (busy, no permission, not a terminal)
  kSettingsFailed, // its line settings cannot be read or applied
  kWriteFailed,
};

class SerialPort {
 public:
  SerialPort() = default;
  ~SerialPort() { Close(); }
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Opens `device` for reading and writing, exclusively, without making it the
  // controlling terminal.
  SerialResult Open(const std::string& device);
  // 115200 baud, 8N1, raw, no flow control, modem lines ignored.
  SerialResult Configure115200_8N1();
  // Writes every byte (waiting while the line is busy).
  SerialResult Write(std::string_view bytes);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace platform
