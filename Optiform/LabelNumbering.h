#pragma once
// How the label dialog names channels: the prefix the channels' present labels share,
// the number a label ends with, and the labels of each numbering scheme. Plain text work,
// kept apart from the dialog so the rules can be checked one by one.

#include "Optiform/OptiformExport.h"

#include <cstdint>
#include <string>
#include <vector>

namespace optiform::labels {

// The size of a channel's label field. A label may fill it: every reader is bounded by it.
constexpr std::size_t kLabelChars = 16;

enum Scheme : int { kCurrent = 0, kSequential = 1, kChannelId = 2, kTerminal = 3 };

struct ChannelLabel {
  int chan = 0;       // system-wide channel number
  std::string label;  // its present label
};

// The label without its trailing decimal digits.
OPTIFORM_EXPORT std::string WithoutTrailingDigits(const std::string& label);
// The number the label's trailing decimal digits form; 0 when it has none (held to int).
OPTIFORM_EXPORT int TrailingNumber(const std::string& label);
// The prefix the label dialog starts with: one channel's whole label, or, for several,
// the first label without its trailing digits when every channel's stem is the same
// (else ""). A channel numbered 1 to 128 whose label holds its number anywhere loses as
// many characters from its end as the number has digits; any other loses its trailing
// digits.
OPTIFORM_EXPORT std::string CommonPrefix(const std::vector<ChannelLabel>& channels);
// The number of decimal digits of a value (1 for 0).
OPTIFORM_EXPORT int DecimalDigits(uint64_t value);
// The label made of the prefix and a number, zero-padded to `width` digits, cut to the
// label field at a character boundary.
OPTIFORM_EXPORT std::string NumberedLabel(const std::string& prefix, int64_t number, int width = 0);

}  // namespace optiform::labels
