// Feeds arbitrary files to the reader of the XML configuration files, and writes back
// whatever it read.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "NexoraSim/config/TCFUtilsXml_v1.h"
#include "NexoraSim/config/fuzz/FuzzInputFile.h"

namespace {
std::string g_input;
std::string g_output;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_input = MakeFuzzFile("xml-tcf-fuzz-in");
  g_output = MakeFuzzFile("xml-tcf-fuzz-out");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!WriteFuzzInput(g_input, data, size)) return 0;
  auto reader = std::make_unique<TCFUtilsXml_v1>(0);
  reader->ReadVersion(g_input.c_str());
  if (reader->ReadTCF(g_input.c_str(), false) != tcf::Success) reader->ReadTCF(g_input.c_str(), true);
  reader->WriteTCF(g_output.c_str());
  return 0;
}
