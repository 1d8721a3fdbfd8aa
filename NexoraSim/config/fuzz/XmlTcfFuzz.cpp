// Feeds arbitrary files to the reader of the XML configuration files, and writes back
// whatever it read.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "NexoraSim/config/TCFUtilsXml_v1.h"

namespace {
std::string g_input;
std::string g_output;

std::string TemporaryFile(const char* prefix) {
  std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd < 0) std::abort();
  close(fd);
  return pattern;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_input = TemporaryFile("xml-tcf-fuzz-in");
  g_output = TemporaryFile("xml-tcf-fuzz-out");
  std::atexit([] {
    unlink(g_input.c_str());
    unlink(g_output.c_str());
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* file = std::fopen(g_input.c_str(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  auto reader = std::make_unique<TCFUtilsXml_v1>(0);
  reader->ReadVersion(g_input.c_str());
  if (reader->ReadTCF(g_input.c_str(), false) != tcf::Success) reader->ReadTCF(g_input.c_str(), true);
  reader->WriteTCF(g_output.c_str());
  return 0;
}
