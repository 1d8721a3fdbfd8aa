/*
 * Creates, opens and unmaps shared-memory objects, and gets their pages allocated before they are
 * written. Create and Open build a SharedMapping. A writable one keeps its descriptor and enters
 * its address range in a process-wide list under one mutex, and Unmap takes it out again.
 * ReservePages finds an address in that list to allocate through the descriptor, and faults the
 * pages in when the list gives no answer.
 */
#include "platform/kernel/SharedMemory.h"

#include "platform/kernel/Names.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace platform {
namespace {

// Where glibc keeps POSIX shared-memory objects.
constexpr const char* kShmFolder = "/dev/shm";

// MAP_FAILED is not null, so it becomes null here: the callers and operator bool test for null
// only.
uint8_t* MapWhole(int fd, size_t size, bool readOnly) {
  void* p = mmap(nullptr, size, readOnly ? PROT_READ : PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  return p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
}

// The writable views of this process with their objects' descriptors, by address: room is
// reserved in the object, where the file system allocates pages without mapping them one
// by one (each page fault costs far more than the page).
struct WritableView {
  const uint8_t* data;
  size_t size;
  // Borrowed from the SharedMapping, which closes it after taking the view out of the list.
  int fd;
};

// Never destroyed: views held by objects of static storage are unmapped after it would be.
std::mutex& ViewsLock() {
  static auto* lock = new std::mutex;
  return *lock;
}

std::vector<WritableView>& Views() {
  static auto* views = new std::vector<WritableView>;
  return *views;
}

void AddView(const uint8_t* data, size_t size, int fd) {
  std::lock_guard lock(ViewsLock());
  Views().push_back({data, size, fd});
}

void RemoveView(const uint8_t* data) {
  std::lock_guard lock(ViewsLock());
  std::erase_if(Views(), [data](const WritableView& v) { return v.data == data; });
}

enum class Reserved { kYes, kNoRoom, kNotAView };

// Allocates the object's pages behind [from, to) (page-aligned addresses).
Reserved ReserveInObject(uintptr_t from, uintptr_t to) {
  // Held through fallocate: Unmap needs the same lock before it closes the descriptor, so v.fd
  // cannot be closed by it halfway.
  std::lock_guard lock(ViewsLock());
  for (const WritableView& v : Views()) {
    const auto begin = reinterpret_cast<uintptr_t>(v.data);
    if (from < begin || from >= begin + v.size) continue;
    const off_t offset = off_t(from - begin);
    // The rounded end can lie past the object's last byte, so it is clipped. With a view at
    // 0x10000 of 0x1800 bytes, a request for [0x11000, 0x12000) gives offset 0x1000 and length
    // 0x800.
    const off_t length = off_t(std::min<uintptr_t>(to, begin + v.size) - from);
    int result;
    while ((result = fallocate(v.fd, FALLOC_FL_KEEP_SIZE, offset, length)) != 0 && errno == EINTR) {
    }
    if (result == 0) return Reserved::kYes;
    // A file system without fallocate is reported like an unknown address, which sends
    // ReservePages to its other method. Any other error counts as no room and is final.
    return errno == EOPNOTSUPP ? Reserved::kNotAView : Reserved::kNoRoom;
  }
  return Reserved::kNotAView;
}

}  // namespace

SharedMapping::SharedMapping(uint8_t* data, size_t size, bool readOnly, int fd)
    : data_(data), size_(size), readOnly_(readOnly), fd_(fd) {
  // Only writable views come with a descriptor; a read-only one has -1 and stays out of the list.
  if (fd_ >= 0) AddView(data_, size_, fd_);
}

// The list is keyed by the mapped address, which a move does not change, so it needs no update.
// The emptied source has neither address nor descriptor, and its destructor then does nothing.
SharedMapping::SharedMapping(SharedMapping&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      readOnly_(other.readOnly_),
      fd_(std::exchange(other.fd_, -1)) {}

SharedMapping& SharedMapping::operator=(SharedMapping&& other) noexcept {
  if (this != &other) {
    // Releases the view held so far, whose address and descriptor would otherwise be lost when the
    // fields are overwritten.
    Unmap();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    readOnly_ = other.readOnly_;
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

SharedMapping::~SharedMapping() { Unmap(); }

void SharedMapping::Unmap() {
  if (fd_ >= 0) {
    // Taken out of the list before the descriptor and the address are given up: the system may
    // hand out both again at once, and ReserveInObject would then allocate in the wrong file.
    RemoveView(data_);
    close(fd_);
  }
  if (data_) munmap(data_, size_);
  // Back to the empty state, so that a second Unmap, or the destructor after it, does nothing.
  data_ = nullptr;
  size_ = 0;
  fd_ = -1;
}

bool SharedMapping::Contains(const void* p) const {
  auto* b = static_cast<const uint8_t*>(p);
  return data_ && b >= data_ && b < data_ + size_;
}

SharedMapping SharedMapping::Create(std::string_view name, size_t size) {
  const std::string posixName = SharedMemoryName(name);
  // O_EXCL makes this call fail on an existing name, so the clean-up below can only remove an
  // object made here.
  int fd = shm_open(posixName.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) return {};
  uint8_t* data = nullptr;
  if (ftruncate(fd, static_cast<off_t>(size)) == 0) data = MapWhole(fd, size, false);
  if (!data) {
    close(fd);
    shm_unlink(posixName.c_str());
    return {};
  }
  return SharedMapping(data, size, false, fd);
}

SharedMapping SharedMapping::Open(std::string_view name, bool readOnly, size_t expectedSize) {
  int fd = shm_open(SharedMemoryName(name).c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC, 0);
  if (fd < 0) return {};
  struct stat st {};
  uint8_t* data = nullptr;
  size_t size = 0;
  // Names in /dev/shm are visible to every user: only our own objects are trusted.
  if (fstat(fd, &st) == 0 && st.st_uid == getuid() && st.st_size > 0) {
    size = static_cast<size_t>(st.st_size);
    // A refused size leaves data null and takes the same way out as a failed mapping.
    if (expectedSize == 0 || expectedSize == size) data = MapWhole(fd, size, readOnly);
  }
  // A mapping outlives its descriptor, so a read-only view needs none. A writable one passes it to
  // the SharedMapping for ReservePages.
  if (!data || readOnly) close(fd);
  if (!data) return {};
  return SharedMapping(data, size, readOnly, readOnly ? -1 : fd);
}

bool RemoveSharedMemory(std::string_view name) {
  return shm_unlink(SharedMemoryName(name).c_str()) == 0;
}

bool SharedMemoryExists(std::string_view name) {
  int fd = shm_open(SharedMemoryName(name).c_str(), O_RDONLY | O_CLOEXEC, 0);
  // Only ENOENT proves that the name is free; an object that cannot be opened, for example for
  // lack of permission, still counts as existing.
  if (fd < 0) return errno != ENOENT;
  close(fd);
  return true;
}

std::vector<std::string> SharedObjectNames(std::string_view suffix) { return NamespaceEntries(kShmFolder, suffix); }

bool SharedMemoryOwnedByOther(std::string_view name) {
  int fd = shm_open(SharedMemoryName(name).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW, 0);
  // Objects are created with mode 0600, so one made that way by another user already fails to open
  // with EACCES. A missing object gives ENOENT and false.
  if (fd < 0) return errno == EACCES;
  struct stat st {};
  const bool other = fstat(fd, &st) != 0 || st.st_uid != getuid();
  close(fd);
  return other;
}

bool ReservePages(void* begin, size_t bytes) {
  static const uintptr_t kPage = uintptr_t(sysconf(_SC_PAGESIZE));
  // Rounds the start down and the end up to whole pages. With 4096-byte pages, 0x1000 bytes at
  // 0x1234 become [0x1000, 0x3000), two pages.
  const uintptr_t from = reinterpret_cast<uintptr_t>(begin) & ~(kPage - 1);
  const uintptr_t to = (reinterpret_cast<uintptr_t>(begin) + bytes + kPage - 1) & ~(kPage - 1);
  if (to <= from) return true;
  const Reserved inObject = ReserveInObject(from, to);
  if (inObject != Reserved::kNotAView) return inObject == Reserved::kYes;
  // Elsewhere: faults every page in for writing, as a write would, but reports a lack of
  // room instead of raising SIGBUS.
  while (madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE) != 0)
    if (errno != EINTR && errno != EAGAIN) return false;
  return true;
}

uint64_t SharedMemoryRoom() {
  struct statvfs vfs {};
  if (statvfs(kShmFolder, &vfs) != 0) return 0;
  // Counts the blocks open to unprivileged users: 1000 blocks of 4096 bytes give 4096000. A failed
  // query returns 0, the same as a full file system.
  return static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
}

}  // namespace platform
