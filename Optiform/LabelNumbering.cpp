/*
 * Derives a shared prefix from channel labels and builds numbered labels from a prefix.
 * CommonPrefix compares the stems that StemOf yields, and NumberedLabel joins and cuts.
 */
#include "Optiform/LabelNumbering.h"

#include "instlib/qzRecordText.h"

#include <algorithm>
#include <climits>
#include <cstdio>

namespace optiform::labels {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t TrailingDigitsStart(const std::string& label) {
  std::size_t start = label.size();
  while (start > 0 && IsDigit(label[start - 1])) --start;
  return start;
}

// Channel 12 labelled "elec12" gives "elec"; channel 1 labelled "ch10" holds a 1, so it loses one
// character and gives "ch1".
std::string StemOf(const ChannelLabel& channel) {
  if (channel.chan >= 1 && channel.chan <= 128) {
    const std::string number = std::to_string(channel.chan);
    if (channel.label.find(number) == std::string::npos) return channel.label;
    return channel.label.substr(0, channel.label.size() - std::min(channel.label.size(), number.size()));
  }
  return WithoutTrailingDigits(channel.label);
}

}  // namespace

std::string WithoutTrailingDigits(const std::string& label) { return label.substr(0, TrailingDigitsStart(label)); }

int TrailingNumber(const std::string& label) {
  uint64_t value = 0;
  // Capping at every step keeps the next multiplication from overflowing, however many digits
  // follow.
  for (std::size_t i = TrailingDigitsStart(label); i < label.size(); ++i)
    value = std::min<uint64_t>(value * 10 + uint64_t(label[i] - '0'), uint64_t(INT_MAX));
  return int(value);
}

std::string CommonPrefix(const std::vector<ChannelLabel>& channels) {
  if (channels.empty()) return {};
  if (channels.size() == 1) return channels.front().label;
  const std::string first = StemOf(channels.front());
  const bool same = std::all_of(channels.begin(), channels.end(),
                                [&](const ChannelLabel& channel) { return StemOf(channel) == first; });
  // Stems only decide; the result drops all trailing digits: channels 8 and 9 labelled "A18" and
  // "A19" share the stem "A1" but yield "A".
  return same ? WithoutTrailingDigits(channels.front().label) : std::string();
}

int DecimalDigits(uint64_t value) {
  int digits = 1;
  while (value >= 10) {
    value /= 10;
    ++digits;
  }
  return digits;
}

std::string NumberedLabel(const std::string& prefix, int64_t number, int width) {
  char digits[32];
  // At most 20 characters result, which fits the buffer.
  std::snprintf(digits, sizeof digits, "%0*lld", std::clamp(width, 0, 20), static_cast<long long>(number));
  const std::string whole = prefix + digits;
  // The cut falls at the end, so a long prefix costs digits: 15 letters and 12 keep only the 1.
  return whole.substr(0, qzUtf8PrefixLength(whole, kLabelChars));
}

}  // namespace optiform::labels
