// Feeds arbitrary files to the digital-filter loader (no instance is open, so nothing
// is sent; every refusal goes to reports nobody reads).
#include <cstddef>
#include <cstdint>
#include <string>

#include "NexoraSim/config/CustomFilterFile.h"
#include "NexoraSim/config/fuzz/FuzzInputFile.h"

namespace {
std::string g_path;

struct SilentMessages : ConfigMessages {
  void Notice(const std::string&) override {}
  void FileError(const std::string&) override {}
};
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_path = MakeFuzzFile("filter-fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!WriteFuzzInput(g_path, data, size)) return 0;
  SilentMessages messages;
  LoadCustomFilterXml(g_path.c_str(), 0, messages);
  return 0;
}
