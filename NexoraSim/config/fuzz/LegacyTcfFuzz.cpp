// Feeds arbitrary files to the reader of the older binary configuration files.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "NexoraSim/config/TCFUtilsBinary.h"

namespace {
std::string g_path;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/legacy-tcf-fuzz-XXXXXX";
  const int fd = mkstemp(pattern);
  if (fd < 0) std::abort();
  close(fd);
  g_path = pattern;
  std::atexit([] { unlink(g_path.c_str()); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* file = std::fopen(g_path.c_str(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  static TCFUtilsBinary reader;
  reader.ReadTCF(g_path.c_str(), true);
  // What the configuration layer does next with the stored packets.
  uint8_t record[1024];
  ConvertLegacyPacket(&reader.ntrodeinfo[0], sizeof reader.ntrodeinfo[0], record, 1008);
  ConvertLegacyPacket(&reader.status, sizeof reader.status, record, 40);
  return 0;
}
