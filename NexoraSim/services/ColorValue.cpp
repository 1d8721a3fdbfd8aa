#include "NexoraSim/services/ColorValue.h"

#include <cctype>
#include <cstring>
#include <optional>
#include <string>

namespace nexora {

namespace {

constexpr uint32_t kGrey = 0x808080;

// Hexadecimal digits up to the first other character, read as a signed 32-bit number
// that saturates at its largest value: the profiles were written where a long has 32
// bits, and a 64-bit read would give their large values other colours.
constexpr uint64_t kLargestLong32 = 0x7FFFFFFF;
uint32_t ReadHex(const char* text) {
  uint64_t value = 0;
  for (; std::isxdigit(static_cast<unsigned char>(*text)); ++text) {
    const char c = char(std::tolower(static_cast<unsigned char>(*text)));
    value = value * 16 + uint64_t(c <= '9' ? c - '0' : c - 'a' + 10);
    if (value > kLargestLong32) return uint32_t(kLargestLong32);
  }
  return uint32_t(value);
}

// A decimal component as atoi reads it (leading blanks, sign, digits), 0..255 only.
std::optional<uint32_t> ReadComponent(const std::string& text) {
  size_t pos = text.find_first_not_of(" \t\n\v\f\r");
  if (pos == std::string::npos) return 0;
  bool negative = false;
  if (text[pos] == '+' || text[pos] == '-') negative = text[pos++] == '-';
  uint32_t value = 0;
  for (; pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])); ++pos) {
    value = value * 10 + uint32_t(text[pos] - '0');
    if (value > 255) return std::nullopt;
  }
  if (negative && value != 0) return std::nullopt;
  return value;
}

uint32_t ReadComponents(const char* text) {
  std::string parts[3];
  size_t count = 0;
  for (const char* p = text;; ++p) {
    if (*p == ',' || *p == '\0') {
      ++count;
      if (*p == '\0' || count == 3) break;
    } else {
      parts[count] += *p;
    }
  }
  if (count < 3) return kGrey;
  uint32_t rgb = 0;
  for (const std::string& part : parts) {
    const auto component = ReadComponent(part);
    if (!component) return kGrey;
    rgb = rgb * 256 + *component;
  }
  return rgb;
}

}  // namespace

uint32_t ParseColor(const char* text) {
  if (!text) return kGrey;
  const uint32_t rgb = std::strncmp(text, "0x", 2) == 0 ? ReadHex(text + 2) : ReadComponents(text);
  return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

}  // namespace nexora
