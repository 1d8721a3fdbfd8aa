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
// What one write to a file puts down whole even when its process is killed (one page).
constexpr size_t kMostRecordBytes = 4096;
constexpr off_t kLongestText = 64 << 20;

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

// The whole text; a record longer than any this system writes counts as empty.
std::string ReadRecordText(int fd) {
  struct stat file {};
  if (fstat(fd, &file) != 0 || file.st_size <= 0 || file.st_size > kLongestText) return {};
  std::string text(static_cast<size_t>(file.st_size), '\0');
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = pread(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  text.resize(done);
  return text;
}

bool WriteWhole(int fd, std::string_view text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// A new file of this process "<kind>.<pid>.<tag>.making", locked, holding `text`: its
// descriptor (and its path and tag), or -1. A taker that came upon the file before it was
// locked removes it, so the caller tries again when renaming it fails for want of it.
int MakeLockedFile(std::string_view kind, std::string_view text, std::string* making, unsigned* tag) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    *tag = RandomTag();
    *making = RecordPath(kind, *tag, kMakingSuffix);
    const int fd = open(making->c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      if (WriteWhole(fd, text)) return fd;
      unlink(making->c_str());  // no room for it
      close(fd);
      return -1;
    }
    close(fd);
  }
  return -1;
}

// Renames the locked file `fd` at `making` to `path`: false (the file closed, and removed
// unless a taker removed it) when that fails.
bool Publish(int fd, const std::string& making, const std::string& path) {
  if (rename(making.c_str(), path.c_str()) == 0) return true;
  if (errno != ENOENT) unlink(making.c_str());
  close(fd);
  return false;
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

HeldRecord::HeldRecord(int fd, std::string path, std::string kind)
    : fd_(fd), owner_(getpid()), path_(std::move(path)), kind_(std::move(kind)) {}

HeldRecord::HeldRecord(HeldRecord&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      owner_(other.owner_),
      path_(std::move(other.path_)),
      kind_(std::move(other.kind_)) {}

HeldRecord& HeldRecord::operator=(HeldRecord&& other) noexcept {
  if (this != &other) {
    Remove();
    fd_ = std::exchange(other.fd_, -1);
    owner_ = other.owner_;
    path_ = std::move(other.path_);
    kind_ = std::move(other.kind_);
  }
  return *this;
}

HeldRecord::~HeldRecord() { Remove(); }

HeldRecord HeldRecord::Adopted(int fd, std::string path, std::string_view kind) {
  return HeldRecord(fd, std::move(path), std::string(kind));
}

HeldRecord HeldRecord::Create(std::string_view kind, std::string_view text) {
  if (RuntimeFolder().empty()) return {};
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::string making;
    unsigned tag = 0;
    const int fd = MakeLockedFile(kind, text, &making, &tag);
    if (fd < 0) return {};
    std::string path = RecordPath(kind, tag, kHeldSuffix);
    if (Publish(fd, making, path)) return HeldRecord(fd, std::move(path), std::string(kind));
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

bool HeldRecord::Replace(std::string_view text) {
  if (fd_ < 0 || owner_ != getpid()) return false;
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::string making;
    unsigned tag = 0;
    const int fd = MakeLockedFile(kind_, text, &making, &tag);
    if (fd < 0) return false;
    // The old file stays locked until the new one has taken its name: a taker that opened
    // it meanwhile finds it unlinked once it gets the lock, and leaves it.
    if (!Publish(fd, making, path_)) continue;
    close(std::exchange(fd_, fd));
    return true;
  }
  return false;
}

void HeldRecord::LetGo() {
  if (fd_ < 0) return;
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

namespace {

// Renames a record whose lock this process has as one of its own: its new path, or
// empty when another taker renamed it first (whose lock this one got once it died).
std::string RenameAsOwn(const std::string& path, std::string_view kind) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::string own = RecordPath(kind, RandomTag(), kHeldSuffix);
    if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, own.c_str(), RENAME_NOREPLACE) == 0) return own;
    if (errno != EEXIST) return {};
  }
  return {};
}

enum class Look { kAdopted, kHeld, kGone, kReplaced };

// Looks at the record at `path`: adopts it when its holder has ended, hands its text to
// `held` when somebody holds it.
Look LookAtRecord(const std::string& path, std::string_view kind,
                  const std::function<void(HeldRecord& record, const std::string& text)>& adopt,
                  const std::function<void(const std::string& text)>& held) {
  const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return Look::kGone;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (held) held(ReadRecordText(fd));
    close(fd);
    return Look::kHeld;
  }
  struct stat file {};
  // Unlinked: removed by its holder or a taker, or replaced by its holder's newer text,
  // which the path names now.
  if (fstat(fd, &file) != 0 || file.st_nlink == 0) {
    close(fd);
    return Look::kReplaced;
  }
  std::string own = RenameAsOwn(path, kind);
  if (own.empty()) {
    close(fd);
    return Look::kGone;
  }
  const std::string text = ReadRecordText(fd);
  HeldRecord record = HeldRecord::Adopted(fd, std::move(own), kind);
  if (adopt) adopt(record, text);
  return Look::kAdopted;
}

}  // namespace

int AdoptRecordsOfEndedHolders(std::string_view kind,
                               const std::function<void(HeldRecord& record, const std::string& text)>& adopt,
                               const std::function<void(const std::string& text)>& held) {
  const std::string folder = RuntimeFolder();
  if (folder.empty()) return 0;
  const std::string start = std::string(kind) + ".";
  // Records whose holder died while making them held nothing yet.
  for (const std::string& name : RuntimeEntries(kMakingSuffix)) {
    std::string ignored;
    if (name.starts_with(start))
      TakeOverFile(folder + "/" + ObjectNamespace() + "." + name + std::string(kMakingSuffix), &ignored);
  }
  int adopted = 0;
  for (const std::string& name : RuntimeEntries(kHeldSuffix)) {
    if (!name.starts_with(start)) continue;
    const std::string path = folder + "/" + ObjectNamespace() + "." + name + std::string(kHeldSuffix);
    Look look = Look::kReplaced;
    for (int attempt = 0; attempt < 8 && look == Look::kReplaced; ++attempt)
      look = LookAtRecord(path, kind, adopt, held);
    if (look == Look::kAdopted) ++adopted;
  }
  return adopted;
}

}  // namespace platform
