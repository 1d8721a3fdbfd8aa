// Any bytes as an impedance values file read by a grid program: every cell text is one
// line's tail (at most 79 characters and the line end), never more cells than asked.
#include "ChannelGrid/impedance/ValuesFile.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  constexpr std::size_t kCells = 96;
  const impedance::ValuesFileContent content = impedance::ParseValuesText(text, kCells);
  if (content.cellTexts.size() > kCells) std::abort();
  for (const std::string& cell : content.cellTexts)
    if (cell.size() > 80 || cell.empty() || cell.back() != '\n') std::abort();
  if (content.result != impedance::ValuesFileContent::kRead && !content.cellTexts.empty()) std::abort();
  return 0;
}
