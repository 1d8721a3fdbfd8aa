#pragma once
// A file's whole content as the test finds it: empty when it cannot be read.

#include <fstream>
#include <iterator>
#include <string>

namespace platform::testing {

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace platform::testing
