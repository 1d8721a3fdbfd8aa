// Named shared memory: POSIX objects of this user in the suite's namespace. The creator
// removes the name when it releases its mapping.

#include "tavrelserver/host/os/osUtilities.h"

#include "platform/kernel/Names.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void* MapView(int fd, uint64_t size, bool readOnly) {
  void* view = mmap(nullptr, size_t(size), readOnly ? PROT_READ : PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  return view == MAP_FAILED ? nullptr : view;
}

}  // namespace

int UtilSharedMemoryInit(UtilSharedMemory* memory, const char* name, void** view, uint64_t size, bool readOnly) {
  if (!memory || !name || !view || size == 0) return -1;
  if (strnlen(name, UTIL_NAME_CHARS) >= UTIL_NAME_CHARS) return -1;
  memset(memory, 0, sizeof *memory);
  strcpy(memory->name, name);
  memory->view = view;
  memory->handle = -1;
  memory->size = size;
  memory->readOnly = readOnly;
  *view = nullptr;
  return 0;
}

int UtilSharedMemoryCreate(UtilSharedMemory* memory) {
  if (!memory || !memory->view || *memory->view) return -1;
  if (memory->size == 0 || memory->size > 0xFFFFFFFFu) return -1;  // a mapping size is a 32-bit value
  if (!UtilIsSafeName(memory->name, UTIL_NAME_CHARS - 1)) return -1;
  const std::string posixName = platform::SharedMemoryName(memory->name);
  const int fd = shm_open(posixName.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) return errno == EEXIST ? -2 : -1;
  void* view = ftruncate(fd, off_t(memory->size)) == 0 ? MapView(fd, memory->size, memory->readOnly) : nullptr;
  if (!view) {
    close(fd);
    shm_unlink(posixName.c_str());
    return -1;
  }
  memory->handle = fd;
  memory->creator = true;
  *memory->view = view;
  return 0;
}

int UtilSharedMemoryMap(UtilSharedMemory* memory) {
  if (!memory || !memory->view || *memory->view) return -1;
  if (!UtilIsSafeName(memory->name, UTIL_NAME_CHARS - 1)) return -1;
  const std::string posixName = platform::SharedMemoryName(memory->name);
  const int fd = shm_open(posixName.c_str(), (memory->readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC, 0);
  if (fd < 0) return -1;
  struct stat st {};
  // Only an object of this user that holds the whole record is mapped: a smaller one
  // would fault on the first access past its end.
  void* view = nullptr;
  if (fstat(fd, &st) == 0 && st.st_uid == getuid() && uint64_t(st.st_size) >= memory->size)
    view = MapView(fd, memory->size, memory->readOnly);
  if (!view) {
    close(fd);
    return -1;
  }
  memory->handle = fd;
  memory->creator = false;
  *memory->view = view;
  return 0;
}

int UtilSharedMemoryRelease(UtilSharedMemory* memory) {
  if (!memory) return -1;
  if (memory->view && *memory->view) munmap(*memory->view, size_t(memory->size));
  if (memory->view) *memory->view = nullptr;
  if (memory->handle >= 0) close(memory->handle);
  memory->handle = -1;
  if (memory->creator) shm_unlink(platform::SharedMemoryName(memory->name).c_str());
  memory->creator = false;
  return 0;
}
