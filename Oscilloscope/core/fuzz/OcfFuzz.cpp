// Arbitrary bytes as an .ocf file's text: the reader either refuses them and changes
// nothing, or gives settings inside every control's limits.

#include "Oscilloscope/core/ScopeSettings.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace oscilloscope;
  const ScopeSettings before = StartupScopeSettings(601);
  ScopeSettings settings = before;
  std::string error;
  const bool read = ParseOcf(std::string_view(reinterpret_cast<const char*>(data), size), settings, error);
  if (!read) {
    if (!(settings == before) || error.empty()) std::abort();
    return 0;
  }
  ScopeSettings clamped = settings;
  ClampScopeSettings(clamped);
  if (!(clamped == settings)) std::abort();  // what a load gives is already inside the limits
  if (settings.timeBase.value < kMsPerDivMin || settings.freqMax <= settings.freqMin) std::abort();
  // What was read can be written and read again.
  ScopeSettings again = before;
  if (!ParseOcf(FormatOcf(settings), again, error)) std::abort();
  return 0;
}
