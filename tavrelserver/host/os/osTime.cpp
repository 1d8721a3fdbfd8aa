// Ticks, sleeping, the program's own path and the rule for object names.

#include "tavrelserver/host/os/osUtilities.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

// Checks object names, reads the monotonic clock, sleeps, and finds the running program's path
// through /proc/self/exe. The folder and file name are split from that path after realpath has
// resolved it.
bool UtilIsSafeName(const char* name, size_t maxLength) {
  if (!name) return false;
  // Looks at most one character past the limit, enough to tell that a name is too long.
  const size_t length = strnlen(name, maxLength + 1);
  if (length == 0 || length > maxLength) return false;
  if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) return false;
  for (size_t k = 0; k < length; ++k) {
    const char c = name[k];
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                       c == '.' || c == '-';
    if (!plain) return false;
  }
  return true;
}

uint64_t UtilHiResGetTicks() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
}

double UtilHiResGetFreq() {
  timespec resolution{};
  if (clock_getres(CLOCK_MONOTONIC, &resolution) != 0)
    printf("Could not use high performance counters. Play-back speed may be inaccurate.\n");
  return 1e9;  // the ticks are nanoseconds either way
}

void UtilSleep(uint32_t milliseconds) {
  timespec left{time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000L};
  // An interrupted nanosleep leaves the remaining time in left, so a signal does not shorten the
  // sleep.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

int UtilProcessGetCurrentPath(char* buffer, size_t size) {
  if (!buffer || size == 0) return -1;
  memset(buffer, 0, size);
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  // readlink cuts silently and adds no terminator: a full buffer counts as cut, and the zero fill
  // above ends the string.
  if (length <= 0 || size_t(length) >= sizeof path || size_t(length) > size - 1) return -1;
  memcpy(buffer, path, size_t(length));
  return 0;
}

int UtilProcessGetAbsolutePathAndImage(char* folder, char* image) {
  if (!folder && !image) return -1;
  char path[1024];
  if (UtilProcessGetCurrentPath(path, sizeof path) != 0) return -1;
  char* absolute = realpath(path, nullptr);
  if (!absolute) return -1;
  const size_t length = strlen(absolute);
  const char* slash = strrchr(absolute, '/');
  int result = -1;
  // The length limit covers the whole path, so each part fits its 256-byte buffer. A program
  // directly under / gives an empty folder.
  if (length < UTIL_NAME_CHARS && slash) {
    const size_t folderLength = size_t(slash - absolute);
    if (folder) {
      memcpy(folder, absolute, folderLength);
      folder[folderLength] = '\0';
    }
    if (image) snprintf(image, UTIL_NAME_CHARS, "%s", slash + 1);
    result = 0;
  }
  free(absolute);
  return result;
}
