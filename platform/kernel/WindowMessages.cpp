/*
 * Carries fixed-size messages between processes over one Unix socket per process, and keeps a
 * table file of top-level windows that the processes share. PostWindowMessage finds the socket
 * from the process id in the window handle, connects and sends; Receive accepts, checks the
 * sender's user and hands the message on. The table functions each hold a LockedTable, which locks
 * and reads the file when made and unlocks it when destroyed; changes to its entries reach the
 * file only when stored. RemoveEndpointsOfEndedProcesses clears both places of processes that are
 * gone.
 */
#include "platform/kernel/WindowMessages.h"

#include "platform/kernel/Names.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/time.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr std::uint32_t kWireMagic = 0x574D5347;  // "WMSG"

// Sent as raw memory, so both ends must agree on the layout. Four 32-bit fields put the 64-bit
// ones at offset 16 without padding: 16 + 16 = 32 bytes.
struct WireMessage {
  std::uint32_t magic;
  std::uint32_t windowNumber;
  std::uint32_t message;
  std::uint32_t reserved;
  std::uint64_t wParam;
  std::int64_t lParam;
};
static_assert(sizeof(WireMessage) == 32);

constexpr std::size_t kTitleBytes = 240;
constexpr std::size_t kTableEntries = 256;

// Stored in the file as it is in memory: 8 + 4 + 4 + 240 = 256 bytes, so a full table of 256
// entries takes 65536 bytes. Changing a field or its order breaks the reading of existing tables.
struct TableEntry {
  std::uint64_t handle;  // 0: free
  std::int32_t pid;
  std::uint32_t reserved;
  char title[kTitleBytes];
};
static_assert(sizeof(TableEntry) == 256);

bool FillAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  // An empty path is how a missing runtime folder arrives here. The path must also leave room for
  // its terminating zero, which the copy includes.
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Signal 0 delivers nothing and only checks the id; EPERM means that the process exists but may
// not be signalled. Ids of 0 and below are refused first, as kill would take them for process
// groups.
bool ProcessAlive(pid_t pid) { return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM); }

}  // namespace

std::string TopLevelWindowTablePath() {
  const std::string folder = RuntimeFolder();
  return folder.empty() ? "" : folder + "/" + ObjectNamespace() + ".windows";
}

namespace {

// The table file, opened and locked for the life of the object. The last window to go
// removes it (under the lock), so whoever locks it checks that the file it holds is still
// the table's, and opens the path anew when it was removed meanwhile; a table that does
// not exist is created only to register a window, and is empty to everyone else.
class LockedTable {
 public:
  // Register and Change take the exclusive lock, Read a shared one; only Register creates a
  // missing file.
  enum class Use { Register, Change, Read };

  explicit LockedTable(Use use) {
    path_ = TopLevelWindowTablePath();
    if (path_.empty()) return;
    for (;;) {
      const int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | (use == Use::Register ? O_CREAT : 0);
      fd_ = open(path_.c_str(), flags, 0600);
      // Leaves Ok() false and the entries empty, so callers check Ok() before they use the table.
      if (fd_ < 0) return;
      struct stat held {};
      if (flock(fd_, use == Use::Read ? LOCK_SH : LOCK_EX) != 0 || fstat(fd_, &held) != 0) {
        Drop();
        return;
      }
      if (held.st_nlink > 0) break;
      Drop();  // removed while we waited for it
    }
    entries_.resize(kTableEntries);
    const ssize_t got = pread(fd_, entries_.data(), kTableEntries * sizeof(TableEntry), 0);
    // A new file is empty and a short one may end inside an entry: only whole entries count, and
    // the rest are zeroed, which marks them free. With 600 bytes read, 2 entries stay and 254 are
    // cleared.
    const std::size_t whole = got > 0 ? static_cast<std::size_t>(got) / sizeof(TableEntry) : 0;
    std::memset(entries_.data() + whole, 0, (kTableEntries - whole) * sizeof(TableEntry));
  }
  ~LockedTable() { Drop(); }
  bool Ok() const { return fd_ >= 0; }
  std::vector<TableEntry>& Entries() { return entries_; }
  // Writes the whole table back, so the entries must have been read under the exclusive lock
  // (Register or Change); otherwise another process's change could be overwritten.
  bool Store() {
    const std::size_t bytes = kTableEntries * sizeof(TableEntry);
    return pwrite(fd_, entries_.data(), bytes, 0) == static_cast<ssize_t>(bytes);
  }
  // Removes the table when no running process has a window in it; else stores it.
  void StoreOrRemoveWhenEmpty() {
    // One window of a running process is enough to keep the file. Entries of ended processes do
    // not count, even when they were not cleared.
    for (const TableEntry& entry : entries_)
      if (entry.handle != 0 && ProcessAlive(entry.pid)) {
        Store();
        return;
      }
    unlink(path_.c_str());
  }

 private:
  void Drop() {
    if (fd_ >= 0) close(fd_);  // closing drops the lock
    fd_ = -1;
  }
  std::string path_;
  int fd_ = -1;
  std::vector<TableEntry> entries_;
};

// The bytes come from a file, so the length is bounded by the field rather than by a terminating
// zero that might not be there.
std::string BoundedTitle(const TableEntry& entry) { return std::string(entry.title, strnlen(entry.title, kTitleBytes)); }

}  // namespace

std::string WindowEndpointPath(pid_t pid) {
  const std::string folder = RuntimeFolder();
  return folder.empty() ? std::string() : folder + "/" + ObjectNamespace() + ".w" + std::to_string(pid);
}

int RemoveEndpointsOfEndedProcesses() {
  int removed = 0;
  for (const std::string& name : RuntimeEntries("")) {
    // Takes only "w" followed by digits: "w1234" passes, while "windows" fails at its second
    // letter, so the table file is not mistaken for a socket.
    if (name.size() < 2 || name[0] != 'w' || name.find_first_not_of("0123456789", 1) != std::string::npos) continue;
    const long pid = std::strtol(name.c_str() + 1, nullptr, 10);
    // strtol stops at the largest long for a number too big for it, so this range check also
    // catches overflow before the cast to pid_t.
    if (pid <= 0 || pid > INT32_MAX || ProcessAlive(static_cast<pid_t>(pid))) continue;
    const std::string path = WindowEndpointPath(static_cast<pid_t>(pid));
    // A process that took the id over since listens there again: its socket stays.
    sockaddr_un address;
    const int probe = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (probe < 0 || !FillAddress(path, address)) {
      if (probe >= 0) close(probe);
      continue;
    }
    // ECONNREFUSED means that the socket file is there but has no listener. After any other
    // failure the file is left alone.
    const bool nobodyListens =
        connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno == ECONNREFUSED;
    close(probe);
    if (nobodyListens && unlink(path.c_str()) == 0) ++removed;
  }
  LockedTable table(LockedTable::Use::Change);
  if (table.Ok()) {
    // The second half of the clean-up: entries of ended processes are cleared under the exclusive
    // lock, then the table is stored, or removed when no running process has a window in it.
    for (TableEntry& entry : table.Entries())
      if (entry.handle != 0 && !ProcessAlive(entry.pid)) std::memset(&entry, 0, sizeof entry);
    table.StoreOrRemoveWhenEmpty();
  }
  return removed;
}

WindowMessageEndpoint::~WindowMessageEndpoint() { Close(); }

bool WindowMessageEndpoint::Open() {
  if (listener_ >= 0) return true;
  // The value -1 stands for "not set", so a user given by SetExpectedUserForTesting before Open is
  // kept.
  if (expectedUid_ == static_cast<uid_t>(-1)) expectedUid_ = getuid();
  path_ = WindowEndpointPath(getpid());
  sockaddr_un address;
  if (!FillAddress(path_, address)) return false;
  listener_ = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listener_ < 0) return false;
  // Needed because bind fails when the path already exists.
  unlink(path_.c_str());  // left by an earlier process with our id
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 16) != 0) {
    close(listener_);
    // listener_ doubles as the sign of being open: Open, Close and Receive all test it, so a
    // failure must put it back to -1.
    listener_ = -1;
    return false;
  }
  return true;
}

void WindowMessageEndpoint::Close() {
  // Keeps a repeated Close, or one after a failed Open, from unlinking the path.
  if (listener_ < 0) return;
  close(listener_);
  listener_ = -1;
  unlink(path_.c_str());
}

int WindowMessageEndpoint::Receive(const std::function<void(const WindowMessage&)>& deliver) {
  int delivered = 0;
  // The listener does not block, so accept4 fails once no sender is waiting and the loop ends.
  // listener_ is tested again each round because deliver may close the endpoint.
  while (listener_ >= 0) {
    const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) break;
    ucred peer{};
    socklen_t size = sizeof peer;
    // SO_PEERCRED gives the user as the kernel recorded it, not as the sender claims. A connection
    // that fails the check is closed without being read.
    const bool trusted = getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == expectedUid_;
    // A sender writes its message right after connecting and then closes: read up to
    // its end, waiting a moment for a sender that is still between the two.
    const timeval patience{1, 0};
    setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    WireMessage wire{};
    // SOCK_SEQPACKET keeps message boundaries, so one recv returns one message, never the halves
    // of two. The sender's close (0), the time-out (-1) or a shorter message ends the reading.
    while (trusted && recv(connection, &wire, sizeof wire, 0) == static_cast<ssize_t>(sizeof wire)) {
      if (wire.magic != kWireMagic) break;
      deliver(WindowMessage{wire.windowNumber, wire.message, wire.wParam, wire.lParam});
      ++delivered;
    }
    close(connection);
  }
  return delivered;
}

// The handle alone tells where to send: 0x000004D200000005 is window 5 of process 1234. True means
// that the message was queued for that process, not that its window has handled it.
bool PostWindowMessage(WindowHandle target, std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) {
  sockaddr_un address;
  if (!FillAddress(WindowEndpointPath(ProcessOfWindow(target)), address)) return false;
  const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const WireMessage wire{kWireMagic, NumberOfWindow(target), message, 0, wParam, lParam};
  // With MSG_NOSIGNAL a receiver that has closed its end makes send fail, instead of raising
  // SIGPIPE in this process.
  const bool sent = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                    send(fd, &wire, sizeof wire, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof wire);
  close(fd);
  return sent;
}

bool RegisterTopLevelWindow(WindowHandle handle, std::string_view title) {
  LockedTable table(LockedTable::Use::Register);
  if (!table.Ok()) return false;
  TableEntry* slot = nullptr;
  for (TableEntry& entry : table.Entries()) {
    // An entry that already has this handle wins over a free one found earlier, so renaming makes
    // no duplicate: with entry 0 free and the handle in entry 3, slot moves from 0 to 3.
    if (entry.handle == handle) {
      slot = &entry;
      break;
    }
    if (!slot && (entry.handle == 0 || !ProcessAlive(entry.pid))) slot = &entry;
  }
  // Reached when all 256 entries belong to other windows of running processes.
  if (!slot) return false;
  std::memset(slot, 0, sizeof *slot);
  slot->handle = handle;
  slot->pid = ProcessOfWindow(handle);
  // At most 239 bytes, so that the zero left by the memset ends the title. If a 241-byte title has
  // a two-byte UTF-8 character at bytes 238 and 239, byte 239 is a continuation byte, and the
  // length drops to 238.
  std::size_t length = std::min(title.size(), kTitleBytes - 1);
  // A cut title ends on a whole character.
  while (length < title.size() && length > 0 && (static_cast<unsigned char>(title[length]) & 0xC0) == 0x80) --length;
  std::memcpy(slot->title, title.data(), length);
  return table.Store();
}

void UnregisterTopLevelWindow(WindowHandle handle) {
  LockedTable table(LockedTable::Use::Change);
  if (!table.Ok()) return;
  bool changed = false;
  for (TableEntry& entry : table.Entries()) {
    if (entry.handle == handle) {
      std::memset(&entry, 0, sizeof entry);
      changed = true;
    }
  }
  // An unknown handle leaves the file untouched.
  if (changed) table.StoreOrRemoveWhenEmpty();
}

std::vector<TopLevelWindow> ListTopLevelWindows() {
  std::vector<TopLevelWindow> windows;
  LockedTable table(LockedTable::Use::Read);
  if (!table.Ok()) return windows;
  // Entries of ended processes are skipped but not cleared, since the lock held here is shared
  // with other readers.
  for (const TableEntry& entry : table.Entries())
    if (entry.handle != 0 && ProcessAlive(entry.pid)) windows.push_back({entry.handle, BoundedTitle(entry)});
  return windows;
}

std::optional<WindowHandle> FindTopLevelWindow(std::string_view title) {
  const std::string wanted(title);
  // Among equal titles the lowest table entry wins, which need not be the oldest window, because
  // freed entries are reused.
  for (const TopLevelWindow& window : ListTopLevelWindows())
    if (strcasecmp(window.title.c_str(), wanted.c_str()) == 0) return window.handle;
  return std::nullopt;
}

}  // namespace platform
