/*
 * Reads a file in one pass, checking the file type on the open descriptor and not on the path, so
 * the file examined is the file read. Any failure lands in one variable, and the text is set only
 * while that stays zero: a caller gets content or a reason, not both.
 */
#include "platform/kernel/RegularFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

std::optional<std::string> ReadRegularFile(const std::string& path, std::size_t maxBytes, int* error) {
  int failure = 0;
  std::optional<std::string> text;
  // Non-blocking, so that opening a FIFO never waits for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    failure = errno;
  } else {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
      failure = errno;
    } else if (!S_ISREG(info.st_mode)) {
      failure = kNotARegularFile;
    } else {
      std::string content(maxBytes, '\0');
      std::size_t used = 0;
      // A file longer than maxBytes is cut there without an error. An empty file gives an empty
      // string, which differs from nothing.
      while (used < content.size()) {
        const ssize_t got = ::read(fd, content.data() + used, content.size() - used);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) failure = errno;
        if (got <= 0) break;
        used += std::size_t(got);
      }
      if (failure == 0) {
        content.resize(used);
        text = std::move(content);
      }
    }
    ::close(fd);
  }
  if (error) *error = failure;
  return text;
}

std::string ReadErrorText(int error) {
  if (error == kNotARegularFile) return "not a regular file";
  return std::strerror(error);
}

}  // namespace platform
