/*
 * Collects output in an anonymous memory file and cuts it into lines, holding an unfinished tail
 * in partial_ between calls.
 */
#include "platform/kernel/CapturedOutput.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace platform {

CapturedOutput::CapturedOutput() {
  fd_ = memfd_create("captured-output", MFD_CLOEXEC);
  // Every writer appends: the child and whatever it starts share the description.
  if (fd_ >= 0) fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_APPEND);
}

CapturedOutput::~CapturedOutput() {
  if (fd_ >= 0) close(fd_);
}

std::vector<std::string> CapturedOutput::TakeLines(bool evenUnfinished) {
  std::vector<std::string> lines;
  if (fd_ < 0) return lines;
  char buffer[4096];
  for (;;) {
    // pread keeps the reader's place in read_, apart from the file offset that the writers share
    // and move.
    const ssize_t n = pread(fd_, buffer, sizeof buffer, off_t(read_));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    read_ += uint64_t(n);
    partial_.append(buffer, std::size_t(n));
  }
  std::size_t start = 0;
  for (std::size_t end; (end = partial_.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(partial_.substr(start, end - start));
  // With "ab\ncd" gathered, "ab" is returned, start is 3, and "cd" stays for the next call.
  partial_.erase(0, start);
  if (evenUnfinished && !partial_.empty()) {
    lines.push_back(partial_);
    partial_.clear();
  }
  return lines;
}

}  // namespace platform
