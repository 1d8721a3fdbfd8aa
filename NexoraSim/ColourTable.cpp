#include "NexoraSim/ColourTable.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace nexora {

const ColourTableEntry kColourTableEntries[14] = {
    {"Background", "0x000000", 48},
    {"Grid Lines", "0x303030", 50},
    {"Continuous Wave", "0xA0A0A0", 52},
    {"Threshold Level", "0xC00000", 55},
    {"Unclassified Unit", "0xc0c0c0", 57},
    {"Unit 1", "0xFF3399", 58},
    {"Unit 2", "0x00FFFF", 59},
    {"Unit 3", "0xFFFF00", 60},
    {"Unit 4", "0x9900CC", 61},
    {"Unit 5", "0x00FF00", 62},
    {"Noise Unit", "0x4E311F", 73},
    {"Unselected Channel Text", "0x000000", 74},
    {"Selected Channel Text", "0xC0C0C0", 75},
    {"Selected Channel Background", "0xFFFF00", 76},
};

namespace {

constexpr uint32_t kGrey = 0x808080;

uint32_t ParseRgb(const char* text) {
  std::vector<std::string> parts;
  std::string part;
  for (const char* p = text;; ++p) {
    if (*p == ',' || *p == '\0') {
      parts.push_back(part);
      part.clear();
      if (*p == '\0') break;
    } else {
      part += *p;
    }
  }
  if (parts.size() < 3) return kGrey;
  uint32_t value = 0;
  for (int k = 0; k < 3; ++k) {
    const int component = std::atoi(parts[size_t(k)].c_str());
    if (component < 0 || component > 255) return kGrey;
    value = value * 256 + uint32_t(component);
  }
  return value;
}

}  // namespace

COLORREF ParseColor(const char* text) {
  if (!text) return kGrey;
  const uint32_t rgb = std::strncmp(text, "0x", 2) == 0 ? uint32_t(std::strtol(text, nullptr, 16)) : ParseRgb(text);
  return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

}  // namespace nexora
