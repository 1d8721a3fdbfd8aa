#pragma once
// Remote control of a recording by the instrument's digital and serial inputs: rules of
// mask and value, and the single-bit form the setup dialog offers.

#include <cstdint>
#include <string>
#include <string_view>

#include "File/core/FileSettings.h"

namespace filecore {

enum class InputKind { Digital, Serial };

// The rule fits the packet's kind (digital: modes 1 and 3; serial: mode 2) and the
// masked input value equals the rule's value.
bool RuleMatches(const RemoteRule& rule, InputKind kind, uint16_t input);

// The single-bit form of a rule: the lowest set bit of the mask (0 to 15) and whether
// the value has that bit.
struct BitRule {
  int bit = 0;
  bool high = false;
};
BitRule BitOf(const RemoteRule& rule);
// Mask = 1 << bit, value = the mask when high, else 0 (the mode is kept).
void SetBit(RemoteRule& rule, BitRule bit);

// "%04X" of a mask or value, and the number of such a text read as hexadecimal (0 when
// it holds none).
std::string HexText(uint16_t value);
uint16_t ParseHex(std::string_view text);

}  // namespace filecore
