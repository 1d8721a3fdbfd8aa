#pragma once
// A file opened for binary reading with C stdio, closed when it goes out of scope.

#include <cstdio>
#include <memory>

struct StdioFileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using StdioFile = std::unique_ptr<FILE, StdioFileCloser>;

// Empty when `path` is null or the file cannot be opened.
inline StdioFile OpenForReading(const char* path) { return StdioFile(path ? std::fopen(path, "rb") : nullptr); }
