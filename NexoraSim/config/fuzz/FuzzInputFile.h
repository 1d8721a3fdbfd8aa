#pragma once
// The files through which fuzzing inputs reach readers that take a path.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

inline std::vector<std::string>& FuzzFiles() {
  static std::vector<std::string> files;
  return files;
}

// A new empty file in /tmp named after `prefix`, removed when the run ends; the run
// aborts when none can be made.
inline std::string MakeFuzzFile(const char* prefix) {
  std::string path = std::string("/tmp/") + prefix + "-XXXXXX";
  const int fd = mkstemp(path.data());
  if (fd < 0) std::abort();
  close(fd);
  if (FuzzFiles().empty())
    std::atexit([] {
      for (const std::string& file : FuzzFiles()) unlink(file.c_str());
    });
  FuzzFiles().push_back(path);
  return path;
}

// Replaces the file's contents with one input; false when it cannot be written.
inline bool WriteFuzzInput(const std::string& path, const uint8_t* data, size_t size) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  return true;
}
