#include "platform/kernel/Version.h"

#include "VersionNumber.h"  // generated from the project's version

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

constexpr char kMarkPrefix[] = "\x7fVFVMARK:";

}  // namespace

// The mark a reader finds in a program file: the prefix, then the digits of the version.
// Kept even where nothing in the program reads it.
extern "C" __attribute__((used)) const char veltrane_file_version_mark[] = "\x7fVFVMARK:" VELTRANE_PROJECT_VERSION;

namespace platform {

FileVersion ParseVersionText(const char* text) {
  FileVersion version;
  int major = 0, minor = 0, build = 0;
  if (!text || std::sscanf(text, "%d.%d.%d", &major, &minor, &build) != 3) return version;
  version = {major, minor, build, true};
  return version;
}

FileVersion ProgramVersion() { return ParseVersionText(veltrane_file_version_mark + std::strlen(kMarkPrefix)); }

FileVersion ReadFileVersion(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The reader's own copy of the prefix is followed by its terminating zero, not by a digit,
  // and does not count.
  const size_t prefixLength = std::strlen(kMarkPrefix);
  for (size_t at = bytes.find(kMarkPrefix); at != std::string::npos; at = bytes.find(kMarkPrefix, at + 1)) {
    const size_t digits = at + prefixLength;
    if (digits < bytes.size() && bytes[digits] >= '0' && bytes[digits] <= '9') {
      const std::string text = bytes.substr(digits, std::min<size_t>(32, bytes.size() - digits));
      if (const FileVersion version = ParseVersionText(text.c_str()); version.valid) return version;
    }
  }
  return {};
}

}  // namespace platform
