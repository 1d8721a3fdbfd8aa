// The second process of the operating-system layer's tests. Its first argument says what
// to do; it reports on its standard output and through its exit code.

#include "tavrelserver/host/os/osUtilities.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Plays the other process in the tests: main picks one task by the first argument and returns its
// result as the exit code. Tasks hold a lock, pass patterned messages through a named pipe, fill
// shared memory, die with objects left behind, or report on inherited streams and descriptors.
// Codes 100 and 101 mean a missing and an unknown task.
constexpr uint32_t kMessage = 512;

// Returns when the other side closes the input, which lets the parent decide how long the lock is
// held.
void WaitForEndOfInput() {
  char c;
  while (read(STDIN_FILENO, &c, 1) > 0) {
  }
}

int HoldLock(const char* name) {
  UtilLock* lock = nullptr;
  const bool held = UtilSystemLockAquire(&lock, name) == 0;
  printf(held ? "held\n" : "refused\n");
  // Output to a pipe is buffered, so without the flush the parent would not see the answer while
  // this process waits.
  fflush(stdout);
  WaitForEndOfInput();
  if (held) UtilSystemLockRelease(&lock, name);
  return held ? 0 : 1;
}

// Reads `count` messages of 512 bytes, message k filled with the byte k.
int ReadMessages(const char* name, int count) {
  static UtilPipe pipe;
  UtilPipeInit(&pipe, true, true, name, true);
  if (UtilPipeOpen(&pipe) != 0) return 2;
  uint8_t message[kMessage];
  for (int k = 0; k < count; ++k) {
    uint32_t got = 0;
    while (got < kMessage) {
      // The count goes in as the room left and comes out as the bytes read: after 200 bytes, 312
      // are asked for. A message may thus arrive in pieces.
      uint32_t n = kMessage - got;
      const int r = UtilPipeRead(&pipe, message + got, &n);
      if (r < 0) return 3;
      if (r == 1) UtilSleep(1);
      if (r == 0) got += n;
    }
    for (uint8_t byte : message)
      if (byte != uint8_t(k)) return 4;
  }
  UtilPipeClose(&pipe);
  return 0;
}

int WriteMessages(const char* name, int count) {
  static UtilPipe pipe;
  UtilPipeInit(&pipe, true, true, name, false);
  if (UtilPipeOpen(&pipe) != 0) return 2;
  uint8_t message[kMessage];
  for (int k = 0; k < count; ++k) {
    // memset keeps the low byte of k, so message 256 is filled with 0 again; the reader compares
    // in the same way.
    memset(message, k, sizeof message);
    uint32_t n = kMessage;
    if (UtilPipeWrite(&pipe, message, &n) != 0 || n != kMessage) return 3;
  }
  UtilPipeClose(&pipe);
  return 0;
}

int FillSharedMemory(const char* name, uint64_t size) {
  static UtilSharedMemory memory;
  void* view = nullptr;
  if (UtilSharedMemoryInit(&memory, name, &view, size, false) != 0) return 2;
  if (UtilSharedMemoryMap(&memory) != 0) return 3;
  memset(view, 0x5A, size_t(size));
  UtilSharedMemoryRelease(&memory);
  return 0;
}

// Takes the lock, makes a pipe and a shared-memory object of its name, then dies without
// releasing anything, as a crashed server would.
int CrashHoldingObjects(const char* name) {
  UtilLock* lock = nullptr;
  if (UtilSystemLockAquire(&lock, name) != 0) return 2;
  static UtilPipe pipe;
  static UtilSharedMemory memory;
  void* view = nullptr;
  const std::string pipeName = std::string(name) + "_pipe", memoryName = std::string(name) + "_ring";
  UtilPipeInit(&pipe, false, false, pipeName.c_str(), false);
  UtilSharedMemoryInit(&memory, memoryName.c_str(), &view, 4096, false);
  if (UtilPipeCreate(&pipe) != 0 || UtilSharedMemoryCreate(&memory) != 0) return 3;
  printf("ready\n");
  fflush(stdout);
  // _exit runs no destructors or exit handlers and flushes nothing, hence the flush before it. The
  // two names stay behind, while the kernel drops the lock.
  _exit(9);
}

// Prints the numbers of the descriptors above 2 that it has (inherited ones).
int ListDescriptors() {
  DIR* folder = opendir("/proc/self/fd");
  if (!folder) return 255;
  std::string list;
  while (dirent* entry = readdir(folder)) {
    const int fd = atoi(entry->d_name);
    // Leaves out the dot entries and the descriptor opendir itself uses, which would otherwise
    // show up as inherited.
    if (entry->d_name[0] != '.' && fd > 2 && fd != dirfd(folder)) list += " " + std::to_string(fd);
  }
  closedir(folder);
  printf("%s\n", list.c_str());
  return 0;
}

int Echo() {
  char buffer[256];
  ssize_t n;
  while ((n = read(STDIN_FILENO, buffer, sizeof buffer)) > 0) {
    // A short write counts as a failure, so an exit code of 0 means that everything read was
    // passed on.
    if (write(STDOUT_FILENO, buffer, size_t(n)) != n) return 2;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 100;
  const std::string what = argv[1];
  const char* a = argc > 2 ? argv[2] : "";
  const char* b = argc > 3 ? argv[3] : "0";
  if (what == "exit") return atoi(a);
  if (what == "echo") return Echo();
  if (what == "stderr") return fputs(a, stderr) >= 0 ? 0 : 1;
  if (what == "lock") return HoldLock(a);
  if (what == "fifo-read") return ReadMessages(a, atoi(b));
  if (what == "fifo-write") return WriteMessages(a, atoi(b));
  if (what == "shm") return FillSharedMemory(a, strtoull(b, nullptr, 10));
  if (what == "crash") return CrashHoldingObjects(a);
  if (what == "fds") return ListDescriptors();
  if (what == "sleep") {
    sleep(60);
    return 0;
  }
  return 101;
}
