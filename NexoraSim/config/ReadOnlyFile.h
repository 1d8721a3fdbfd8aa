#pragma once
// Files that the configuration layer reads: opened for binary reading with C stdio and
// closed when they go out of scope, and the size test that keeps a file far larger than
// its format can be from being read at all.

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <memory>

struct StdioFileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using StdioFile = std::unique_ptr<FILE, StdioFileCloser>;

// Empty when `path` is null or the file cannot be opened.
inline StdioFile OpenForReading(const char* path) { return StdioFile(path ? std::fopen(path, "rb") : nullptr); }

// True when the file at `path` holds more than `bytes` bytes. A path that cannot be
// examined is left to the open that follows, which reports it.
inline bool FileLargerThan(const char* path, uint64_t bytes) {
  struct stat info {};
  return path && stat(path, &info) == 0 && uint64_t(info.st_size) > bytes;
}

// The largest configuration file read: a full configuration is about 8 MB.
constexpr uint64_t kMaxConfigurationFileBytes = uint64_t(64) << 20;
