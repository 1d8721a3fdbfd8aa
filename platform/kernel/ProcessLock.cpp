#include "platform/kernel/ProcessLock.h"

#include "platform/kernel/Names.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <utility>

namespace platform {
namespace {

// The file at `path` is still the one behind `fd` (a holder that releases removes the
// file, so a lock taken on a removed file is worth nothing).
bool StillLinked(int fd, const std::string& path) {
  struct stat byFd {}, byPath {};
  return fstat(fd, &byFd) == 0 && stat(path.c_str(), &byPath) == 0 && byFd.st_dev == byPath.st_dev &&
         byFd.st_ino == byPath.st_ino;
}

void SleepMs(long ms) {
  timespec ts{0, ms * 1000000L};
  nanosleep(&ts, nullptr);
}

}  // namespace

ProcessLock::ProcessLock(int fd, std::string path) : fd_(fd), owner_(getpid()), path_(std::move(path)) {}

ProcessLock::ProcessLock(ProcessLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), owner_(other.owner_), path_(std::move(other.path_)) {}

ProcessLock& ProcessLock::operator=(ProcessLock&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = std::exchange(other.fd_, -1);
    owner_ = other.owner_;
    path_ = std::move(other.path_);
  }
  return *this;
}

ProcessLock::~ProcessLock() { Release(); }

void ProcessLock::Release() {
  if (fd_ < 0) return;
  if (owner_ == getpid()) unlink(path_.c_str());  // while still held, so nobody locks a file about to vanish
  close(fd_);
  fd_ = -1;
}

ProcessLock ProcessLock::Acquire(std::string_view name, LockResult* result) {
  LockResult dummy;
  LockResult& out = result ? *result : dummy;
  out = LockResult::Failed;
  if (RuntimeFolder().empty()) return {};
  const std::string path = LockFilePath(name);
  // A probe (IsLockHeld) holds a shared lock for an instant; a few quick retries keep
  // it from being mistaken for a running holder. A holder removing its file is retried too.
  for (int attempt = 0; attempt < 20; ++attempt) {
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return {};
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      if (StillLinked(fd, path)) {
        out = LockResult::Acquired;
        return ProcessLock(fd, path);
      }
      close(fd);
      continue;
    }
    const int error = errno;
    close(fd);
    if (error != EWOULDBLOCK) return {};
    out = LockResult::HeldElsewhere;
    SleepMs(1);
  }
  return {};
}

bool ProcessLock::WriteContent(std::string_view text) {
  if (fd_ < 0 || ftruncate(fd_, 0) != 0) return false;
  return pwrite(fd_, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
}

std::string ReadLockContent(std::string_view name) {
  if (RuntimeFolder().empty()) return {};
  int fd = open(LockFilePath(name).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return {};
  char buffer[4096];
  const ssize_t n = pread(fd, buffer, sizeof buffer, 0);
  close(fd);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

std::vector<std::string> LockNames() { return RuntimeEntries(".lock"); }

bool RemoveLockIfUnheld(std::string_view name, const std::function<void()>& whileHeld) {
  if (RuntimeFolder().empty()) return false;
  const std::string path = LockFilePath(name);
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  const bool unheld = flock(fd, LOCK_EX | LOCK_NB) == 0 && StillLinked(fd, path);
  if (unheld) {
    if (whileHeld) whileHeld();
    unlink(path.c_str());
  }
  close(fd);
  return unheld;
}

bool IsLockHeld(std::string_view name) {
  const std::string folder = RuntimeFolder();
  if (folder.empty()) return false;
  int fd = open(LockFilePath(name).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  bool held = false;
  if (flock(fd, LOCK_SH | LOCK_NB) != 0)
    held = errno == EWOULDBLOCK;
  close(fd);  // also drops the probe's own shared lock
  return held;
}

}  // namespace platform
