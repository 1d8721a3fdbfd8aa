/*
 * Drives a serial line through one descriptor, which is -1 while the port is closed. Open comes
 * first, then the line settings, then writing; the later steps fail on a closed port. Open keeps
 * the descriptor only once all its steps have succeeded, and closes it otherwise.
 */
#include "platform/kernel/SerialPort.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace platform {

SerialResult SerialPort::Open(const std::string& device) {
  Close();
  // Non-blocking only while opening, so that a line without carrier does not hold us.
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? SerialResult::kNotFound : SerialResult::kOpenFailed;
  if (!isatty(fd) || ioctl(fd, TIOCEXCL) != 0) {
    ::close(fd);
    return SerialResult::kOpenFailed;
  }
  // Back to blocking: otherwise a full output queue would make write fail with EAGAIN, which Write
  // reports as an error.
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return SerialResult::kOpenFailed;
  }
  fd_ = fd;
  return SerialResult::kOk;
}

SerialResult SerialPort::Configure115200_8N1() {
  termios settings{};
  if (fd_ < 0 || tcgetattr(fd_, &settings) != 0) return SerialResult::kSettingsFailed;
  cfmakeraw(&settings);
  settings.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
  settings.c_cflag |= CS8 | CLOCAL | CREAD;
  settings.c_iflag &= ~(IXON | IXOFF | IXANY);
  if (cfsetispeed(&settings, B115200) != 0 || cfsetospeed(&settings, B115200) != 0) return SerialResult::kSettingsFailed;
  if (tcsetattr(fd_, TCSANOW, &settings) != 0) return SerialResult::kSettingsFailed;
  return SerialResult::kOk;
}

SerialResult SerialPort::Write(std::string_view bytes) {
  if (fd_ < 0) return SerialResult::kWriteFailed;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return SerialResult::kWriteFailed;
    // The line may take only part of the bytes; the loop goes on with the rest.
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return SerialResult::kOk;
}

void SerialPort::Close() {
  if (fd_ < 0) return;
  // Exclusive use belongs to the terminal, not to this descriptor, so it is lifted before closing.
  ioctl(fd_, TIOCNXCL);
  ::close(fd_);
  fd_ = -1;
}

}  // namespace platform
