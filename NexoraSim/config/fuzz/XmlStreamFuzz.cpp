// Feeds arbitrary text to the parameter-file parser and the tree it builds.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

#include "NexoraSim/config/XmlParamFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > INT_MAX) return 0;
  XmlParamFile file;
  file.stream.SetNotify(&file.params);
  file.stream.Parse(reinterpret_cast<const char*>(data), static_cast<int>(size));
  std::string value;
  file.GetString("a:b", value, "");
  file.SetValue("a:b:c", "v");
  return 0;
}
