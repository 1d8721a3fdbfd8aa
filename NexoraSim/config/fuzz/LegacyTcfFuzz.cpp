// Feeds arbitrary files to the reader of the older binary configuration files.
#include <cstddef>
#include <cstdint>
#include <string>

#include "NexoraSim/config/TCFUtilsBinary.h"
#include "NexoraSim/config/fuzz/FuzzInputFile.h"

namespace {
std::string g_path;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_path = MakeFuzzFile("legacy-tcf-fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!WriteFuzzInput(g_path, data, size)) return 0;
  static TCFUtilsBinary reader;
  reader.ReadTCF(g_path.c_str(), true);
  // What the configuration layer does next with the stored packets.
  uint8_t record[1024];
  ConvertLegacyPacket(&reader.ntrodeinfo[0], sizeof reader.ntrodeinfo[0], record, 1008);
  ConvertLegacyPacket(&reader.status, sizeof reader.status, record, 40);
  return 0;
}
