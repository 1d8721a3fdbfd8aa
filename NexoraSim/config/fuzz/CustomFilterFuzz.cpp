// Feeds arbitrary files to the digital-filter loader (no instance is open, so nothing
// is sent; every refusal is answered by a silent responder).
#include <cstddef>
#include <cstdint>
#include <string>

#include "NexoraSim/config/CustomFilterFile.h"
#include "NexoraSim/config/fuzz/FuzzInputFile.h"
#include "platform/ui/MessageBox.h"

namespace {
std::string g_path;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_path = MakeFuzzFile("filter-fuzz");
  SetMessageBoxResponder([](const MessageBoxRequest&) { return IDOK; });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!WriteFuzzInput(g_path, data, size)) return 0;
  LoadCustomFilterXml(g_path.c_str(), 0);
  return 0;
}
