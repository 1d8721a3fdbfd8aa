/*
 * Matches input values against mask-and-value rules, and converts rules to and from the single-bit
 * form and hexadecimal text. The functions keep no state; only SetBit changes the rule it is
 * given.
 */
#include "File/core/RemoteControl.h"

#include <cctype>
#include <cstdio>

namespace filecore {

bool RuleMatches(const RemoteRule& rule, InputKind kind, uint16_t input) {
  const bool fits = kind == InputKind::Digital ? rule.mode == kRemoteDigital || rule.mode == kRemoteDigitalBit
                                               : rule.mode == kRemoteSerial;
  return fits && (input & rule.mask) == rule.value;
}

// Mask 0x000C gives bit 2. The search stops at 15, so an empty mask also yields bit 15.
BitRule BitOf(const RemoteRule& rule) {
  BitRule bit;
  while (bit.bit < 15 && (rule.mask & (1u << bit.bit)) == 0) ++bit.bit;
  bit.high = (rule.value & (1u << bit.bit)) != 0;
  return bit;
}

void SetBit(RemoteRule& rule, BitRule bit) {
  // Bits outside 0 to 15 are clamped to keep the shift within the 16-bit mask.
  const int b = bit.bit < 0 ? 0 : bit.bit > 15 ? 15 : bit.bit;
  rule.mask = static_cast<uint16_t>(1u << b);
  rule.value = bit.high ? rule.mask : 0;
}

std::string HexText(uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", value);
  return text;
}

uint16_t ParseHex(std::string_view text) {
  uint32_t value = 0;
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  for (; i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])); ++i) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    // Keeps the last four digits: "12345" gives 0x2345.
    value = ((value << 4) | static_cast<uint32_t>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : c - 'a' + 10)) & 0xFFFFu;
  }
  return static_cast<uint16_t>(value);
}

}  // namespace filecore
