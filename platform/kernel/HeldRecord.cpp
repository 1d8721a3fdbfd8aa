#include "platform/kernel/HeldRecord.h"

#include "platform/kernel/Names.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace platform {
namespace {

constexpr std::string_view kHeldSuffix = ".held";
// A record is made under this name and renamed once it is locked, so that nobody finds
// it unlocked in between and takes it for one whose holder has ended.
constexpr std::string_view kMakingSuffix = ".making";
constexpr size_t kMostRecordBytes = 4096;

std::string RecordPath(std::string_view kind, unsigned tag, std::string_view suffix) {
  char middle[48];
  std::snprintf(middle, sizeof middle, ".%d.%08x", static_cast<int>(getpid()), tag);
  return RuntimeFolder() + "/" + ObjectNamespace() + "." + std::string(kind) + middle + std::string(suffix);
}

unsigned RandomTag() {
  unsigned tag = 0;
  if (getrandom(&tag, sizeof tag, GRND_NONBLOCK) != sizeof tag)
    tag = static_cast<unsigned>(time(nullptr)) ^ 0x5a5a5a5au;
  return tag;
}

std::string ReadRecordText(int fd) {
  char buffer[kMostRecordBytes];
  const ssize_t n = pread(fd, buffer, sizeof buffer, 0);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// Takes over the file `path` when its holder has ended: true (with its text) when this
// process removed it.
bool TakeOverFile(const std::string& path, std::string* text) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  bool taken = false;
  struct stat held {};
  // A lock had while the file is still linked: its holder has ended and no other taker
  // removed it first (a taker removes it while holding the lock).
  if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &held) == 0 && held.st_nlink > 0) {
    *text = ReadRecordText(fd);
    taken = unlink(path.c_str()) == 0;
  }
  close(fd);
  return taken;
}

}  // namespace

HeldRecord::HeldRecord(int fd, std::string path) : fd_(fd), owner_(getpid()), path_(std::move(path)) {}

HeldRecord::HeldRecord(HeldRecord&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), owner_(other.owner_), path_(std::move(other.path_)) {}

HeldRecord& HeldRecord::operator=(HeldRecord&& other) noexcept {
  if (this != &other) {
    Remove();
    fd_ = std::exchange(other.fd_, -1);
    owner_ = other.owner_;
    path_ = std::move(other.path_);
  }
  return *this;
}

HeldRecord::~HeldRecord() { Remove(); }

HeldRecord HeldRecord::Create(std::string_view kind) {
  if (RuntimeFolder().empty()) return {};
  for (int attempt = 0; attempt < 8; ++attempt) {
    const unsigned tag = RandomTag();
    const std::string making = RecordPath(kind, tag, kMakingSuffix);
    const int fd = open(making.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return {};
    }
    std::string path = RecordPath(kind, tag, kHeldSuffix);
    // A taker that came upon the file before it was locked has removed it: another try.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      if (rename(making.c_str(), path.c_str()) == 0) return HeldRecord(fd, path);
      if (errno != ENOENT) unlink(making.c_str());
    }
    close(fd);
  }
  return {};
}

bool HeldRecord::Write(std::string_view text) {
  if (fd_ < 0 || text.size() > kMostRecordBytes) return false;
  // One write of the whole text: a process is never stopped inside a write to a file.
  if (pwrite(fd_, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) return false;
  return ftruncate(fd_, static_cast<off_t>(text.size())) == 0;
}

void HeldRecord::Remove() {
  if (fd_ < 0) return;
  if (owner_ == getpid()) unlink(path_.c_str());  // while still locked: nobody takes it over meanwhile
  close(fd_);
  fd_ = -1;
}

int TakeOverRecordsOfEndedHolders(std::string_view kind, const std::function<void(const std::string& text)>& giveBack) {
  const std::string folder = RuntimeFolder();
  if (folder.empty()) return 0;
  const std::string start = std::string(kind) + ".";
  int taken = 0;
  for (const std::string_view suffix : {kHeldSuffix, kMakingSuffix}) {
    for (const std::string& name : RuntimeEntries(suffix)) {
      if (!name.starts_with(start)) continue;
      std::string text;
      if (!TakeOverFile(folder + "/" + ObjectNamespace() + "." + name + std::string(suffix), &text)) continue;
      if (suffix != kHeldSuffix) continue;  // one that died while making it held nothing yet
      ++taken;
      if (giveBack) giveBack(text);
    }
  }
  return taken;
}

}  // namespace platform
