// The single-instance lock: the suite's lock file held with flock, which the kernel drops
// when the holder dies. Other programs test it with the library's lock test.

#include "tavrelserver/host/os/osInternal.h"
#include "tavrelserver/host/os/osUtilities.h"

#include "platform/kernel/ProcessLock.h"
#include "platform/kernel/SharedMemory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <new>
#include <utility>

struct UtilLock {
  platform::ProcessLock lock;
};

int UtilSystemLockAquire(UtilLock** handle, const char* name) {
  if (!handle || !UtilIsSafeName(name, UTIL_LOCK_NAME_MAX)) return -1;
  platform::LockResult result;
  platform::ProcessLock lock = platform::ProcessLock::Acquire(name, &result);
  if (!lock) return -1;
  UtilLock* held = new (std::nothrow) UtilLock{std::move(lock)};
  if (!held) return -1;
  *handle = held;
  return 0;
}

int UtilSystemLockRelease(UtilLock** handle, const char* name) {
  if (!handle || !name || !*handle) return -1;
  delete *handle;  // releasing removes the lock file
  *handle = nullptr;
  return 0;
}

int UtilRemoveStaleNamedObject(const char* name) {
  if (!UtilIsSafeName(name, UTIL_NAME_CHARS - 1)) return -1;
  bool removed = platform::RemoveSharedMemory(name);
  const std::string fifo = osdetail::FifoPath(name);
  struct stat st {};
  if (!fifo.empty() && lstat(fifo.c_str(), &st) == 0 && S_ISFIFO(st.st_mode) && st.st_uid == getuid())
    removed = unlink(fifo.c_str()) == 0 || removed;
  return removed ? 1 : 0;
}
