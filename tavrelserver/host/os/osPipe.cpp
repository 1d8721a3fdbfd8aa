// Pipes: anonymous pipes and FIFOs in the runtime folder. A non-blocking ("overlapped")
// write end never blocks: what the pipe cannot take at once is kept in the record and
// passed on, in order, before anything written later.

#include "tavrelserver/host/os/osInternal.h"
#include "tavrelserver/host/os/osUtilities.h"

#include "platform/kernel/Names.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace osdetail {

std::string FifoPath(const char* name) {
  const std::string folder = platform::RuntimeFolder();
  if (folder.empty()) return {};
  return folder + "/" + platform::ObjectNamespace() + "." + name + ".pipe";
}

void IgnoreBrokenPipe() {
  static std::once_flag once;
  std::call_once(once, [] { signal(SIGPIPE, SIG_IGN); });
}

void CloseEnd(int* end) {
  if (*end > STDERR_FILENO) close(*end);
  *end = -1;
}

}  // namespace osdetail

namespace {

using osdetail::CloseEnd;

void SetNonBlocking(int fd, bool nonBlocking) {
  const int flags = fcntl(fd, F_GETFL);
  fcntl(fd, F_SETFL, nonBlocking ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK));
}

// Both ends of an unnamed pipe; the overlapped sides do not block.
int CreateAnonymous(UtilPipe* pipe) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return -1;
  if (!pipe->readSync || !pipe->writeSync) fcntl(ends[0], F_SETPIPE_SZ, int(UTIL_PIPE_BUFFER_BYTES));
  if (!pipe->readSync) SetNonBlocking(ends[0], true);
  if (!pipe->writeSync) SetNonBlocking(ends[1], true);
  pipe->readEnd = ends[0];
  pipe->writeEnd = ends[1];
  return 0;
}

// The server's end of a new FIFO. A server that writes holds it open for reading too, so
// a client can open its read end at any time and the server's writes never fail for want
// of a reader; a server that reads opens it without waiting for a writer.
int CreateNamed(UtilPipe* pipe) {
  if (!UtilIsSafeName(pipe->name, UTIL_NAME_CHARS - 1)) return -1;
  const std::string path = osdetail::FifoPath(pipe->name);
  if (path.empty() || mkfifo(path.c_str(), 0600) != 0) return -1;  // EEXIST: one instance only
  const bool overlapped = pipe->serverWrites ? !pipe->writeSync : !pipe->readSync;
  const int mode = pipe->serverWrites ? O_RDWR : O_RDONLY;
  const int fd = open(path.c_str(), mode | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    unlink(path.c_str());
    return -1;
  }
  if (!overlapped) SetNonBlocking(fd, false);
  fcntl(fd, F_SETPIPE_SZ, int(UTIL_PIPE_BUFFER_BYTES));
  (pipe->serverWrites ? pipe->writeEnd : pipe->readEnd) = fd;
  pipe->madeFifo = true;
  return 0;
}

// Passes queued bytes on as far as the pipe takes them: 0 (the queue may still hold
// some), -1 when the pipe failed (the queue is dropped).
int FlushQueue(UtilPipe* pipe) {
  while (pipe->queued > 0) {
    const ssize_t n = write(pipe->writeEnd, pipe->queue, pipe->queued);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) return 0;
      pipe->queued = 0;
      pipe->pending = false;
      return -1;
    }
    memmove(pipe->queue, pipe->queue + n, pipe->queued - size_t(n));
    pipe->queued -= uint32_t(n);
  }
  pipe->pending = false;
  return 0;
}

bool Enqueue(UtilPipe* pipe, const uint8_t* bytes, size_t count) {
  if (count > UTIL_PIPE_QUEUE_BYTES - pipe->queued) return false;
  memcpy(pipe->queue + pipe->queued, bytes, count);
  pipe->queued += uint32_t(count);
  pipe->pending = true;
  return true;
}

int WriteBlocking(int fd, const uint8_t* bytes, size_t count) {
  while (count > 0) {
    const ssize_t n = write(fd, bytes, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    bytes += n;
    count -= size_t(n);
  }
  return 0;
}

}  // namespace

int UtilPipeInit(UtilPipe* pipe, bool readSync, bool writeSync, const char* name, bool serverWrites) {
  if (!pipe) return -1;
  memset(pipe, 0, sizeof *pipe);
  pipe->readEnd = -1;
  pipe->writeEnd = -1;
  pipe->readSync = readSync;
  pipe->writeSync = writeSync;
  pipe->serverWrites = serverWrites;
  if (name) {
    if (strnlen(name, UTIL_NAME_CHARS) >= UTIL_NAME_CHARS) return -1;
    strcpy(pipe->name, name);
  }
  return 0;
}

int UtilPipeCreate(UtilPipe* pipe) {
  if (!pipe || pipe->readEnd >= 0 || pipe->writeEnd >= 0) return -1;
  osdetail::IgnoreBrokenPipe();
  if (pipe->name[0] == '\0') return CreateAnonymous(pipe);
  return CreateNamed(pipe);
}

int UtilPipeOpen(UtilPipe* pipe) {
  if (!pipe || pipe->name[0] == '\0' || !UtilIsSafeName(pipe->name, UTIL_NAME_CHARS - 1)) return -1;
  int& end = pipe->serverWrites ? pipe->readEnd : pipe->writeEnd;
  if (end >= 0) return -1;
  osdetail::IgnoreBrokenPipe();
  const std::string path = osdetail::FifoPath(pipe->name);
  struct stat st {};
  if (path.empty() || lstat(path.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode) || st.st_uid != getuid()) return -1;
  const int mode = pipe->serverWrites ? O_RDONLY : O_WRONLY;
  const int fd = open(path.c_str(), mode | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);  // ENXIO: no server reads it
  if (fd < 0) return -1;
  const bool sync = pipe->serverWrites ? pipe->readSync : pipe->writeSync;
  if (sync) SetNonBlocking(fd, false);
  end = fd;
  return 0;
}

int UtilPipeClose(UtilPipe* pipe) {
  if (!pipe) return -1;
  CloseEnd(&pipe->readEnd);
  CloseEnd(&pipe->writeEnd);
  if (pipe->madeFifo) {
    const std::string path = osdetail::FifoPath(pipe->name);
    if (!path.empty()) unlink(path.c_str());
    pipe->madeFifo = false;
  }
  pipe->queued = 0;
  pipe->pending = false;
  return 0;
}

int UtilPipeWrite(UtilPipe* pipe, const void* buffer, uint32_t* count) {
  if (!pipe || !count || (!buffer && *count > 0) || pipe->writeEnd < 0) return -1;
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  if (pipe->writeSync) {
    if (WriteBlocking(pipe->writeEnd, bytes, *count) != 0) return -1;
    return 0;
  }
  if (FlushQueue(pipe) != 0) return -1;
  if (pipe->queued > 0) {  // earlier bytes still wait: this buffer goes behind them
    if (!Enqueue(pipe, bytes, *count)) return -1;
    *count = 0;
    return 2;
  }
  ssize_t n;
  do {
    n = write(pipe->writeEnd, bytes, *count);
  } while (n < 0 && errno == EINTR);
  if (n == ssize_t(*count)) return 0;
  if (n < 0 && errno != EAGAIN) return -1;
  const size_t done = n < 0 ? 0 : size_t(n);
  if (!Enqueue(pipe, bytes + done, *count - done)) return -1;
  *count = 0;
  return 2;
}

int UtilPipeWriteRetry(UtilPipe* pipe, const void* buffer, uint32_t count, uint32_t retries, uint32_t ms) {
  const int result = UtilPipeWrite(pipe, buffer, &count);
  if (result != 2) return result;
  for (uint32_t attempt = 0; attempt < retries; ++attempt) {
    UtilSleep(ms);
    if (FlushQueue(pipe) != 0) return -1;
    if (pipe->queued == 0) return 0;
  }
  return -2;
}

int UtilPipeRead(UtilPipe* pipe, void* buffer, uint32_t* count) {
  if (!pipe || !count || pipe->readEnd < 0) return -1;
  int available = 0;
  if (ioctl(pipe->readEnd, FIONREAD, &available) != 0) return -1;
  if (available <= 0) {
    // Nothing to read: a writer that has gone for good is a failure, not an empty pipe.
    pollfd probe{pipe->readEnd, POLLIN, 0};
    if (poll(&probe, 1, 0) > 0 && (probe.revents & (POLLHUP | POLLERR)) && !(probe.revents & POLLIN)) return -1;
    *count = 0;
    return 1;
  }
  if (!buffer && *count > 0) return -1;
  const size_t want = std::min<size_t>(size_t(available), *count);
  ssize_t n;
  do {
    n = read(pipe->readEnd, buffer, want);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    if (errno != EAGAIN) return -1;
    *count = 0;
    return 1;
  }
  *count = uint32_t(n);
  return 0;
}
