#pragma once
// A file's whole content as the test finds it: empty when it cannot be read.

#include <fstream>
#include <iterator>
#include <string>

namespace platform::testing {

// A read that fails on the way (a /proc file of a process that has just ended) counts as
// one that cannot be made.
inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  try {
    return std::string(std::istreambuf_iterator<char>(in), {});
  } catch (const std::ios_base::failure&) {
    return {};
  }
}

}  // namespace platform::testing
