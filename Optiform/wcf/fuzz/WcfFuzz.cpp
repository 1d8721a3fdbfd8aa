// Feeds arbitrary files to the waveform file reader and checks that whatever it accepts
// is a well-formed waveform request that stays well-formed once fitted to an output.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "NexoraSim/config/fuzz/FuzzInputFile.h"
#include "Optiform/wcf/WCFUtils.h"

namespace {
std::string g_input;

void Require(bool condition) {
  if (!condition) std::abort();
}

void CheckRequest(const qzPKT_AOUT_WAVEFORM& r) {
  Require(wcf::IsValidRecord(r));
  Require(r.header.chid == qzCHID_CONFIG && r.header.type == qzTYPE_AOUT_WAVEFORM_SET && r.header.dlen == 252);
  Require(r.chan != 0);
  if (r.mode != qzWAVEMODE_PHASES) return;
  for (int i = r.wave.parameters.phases; i < int(qzMAX_PHASES); ++i)
    Require(r.wave.parameters.duration[i] == 0 && r.wave.parameters.amplitude[i] == 0);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_input = MakeFuzzFile("wcf-fuzz-in");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!WriteFuzzInput(g_input, data, size)) return 0;
  std::vector<qzPKT_AOUT_WAVEFORM> records;
  const int result = wcf::ReadRecords(g_input.c_str(), records);
  Require(result == wcf::kOk || records.empty());
  for (qzPKT_AOUT_WAVEFORM& record : records) {
    CheckRequest(record);
    wcf::FitToOutput(record, 1, 12, 100);
    CheckRequest(record);
    Require(record.wave.offset >= -100 && record.wave.offset <= 100);
  }
  return 0;
}
