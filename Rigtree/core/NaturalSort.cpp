/*
 * Orders texts by a derived key, keeps the sort column and direction, and shortens texts to a
 * pixel width. CompareNatural only compares keys, so the rule for numbers lives in NaturalKey
 * alone.
 */
#include "Rigtree/core/NaturalSort.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace rigtree {
namespace {

constexpr std::size_t kMaxText = 260;  // the drawing buffers' size

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

uint64_t SaturatingValue(std::string_view digits) {
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  uint64_t value = 0;
  for (char c : digits) {
    const uint64_t d = uint64_t(c - '0');
    // Tested before multiplying, so the value stops at the maximum instead of wrapping.
    if (value > (kMax - d) / 10) return kMax;
    value = value * 10 + d;
  }
  return value;
}

}  // namespace

std::string NaturalKey(std::string_view text) {
  const std::string lower = Lower(text);
  // "Chan2" and "chan10" become "chan" plus 2 and 10 padded to 20 digits, so 2 sorts first. A text
  // ending in a non-digit gets the value 0. Index 0 is not examined, so "a12" comes back unpadded.
  for (std::size_t n = lower.size(); n-- > 1;) {
    if (IsDigit(lower[n])) continue;
    char number[24];
    std::snprintf(number, sizeof number, "%020llu",
                  static_cast<unsigned long long>(SaturatingValue(std::string_view(lower).substr(n + 1))));
    return lower.substr(0, n + 1) + number;
  }
  return lower;
}

int CompareNatural(std::string_view a, std::string_view b) {
  const std::string ka = NaturalKey(a), kb = NaturalKey(b);
  const int c = ka.compare(kb);  // std::string compares as unsigned char
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int SortState::Click(int clicked) {
  if (clicked == column) {
    ascending = !ascending;
    return -1;
  }
  const int old = column;
  column = clicked;
  ascending = true;
  return old;
}

ShortText ShortenText(std::string_view text, int width, int margin,
                      const std::function<int(std::string_view)>& textWidth) {
  if (text.empty() || textWidth(text) + margin <= width) return {std::string(text), false};
  std::string_view kept = text.substr(0, kMaxText);
  const int dots = textWidth("...");
  // Drops one whole character per round and stops at the first prefix that fits, or at one byte.
  while (kept.size() > 1) {
    std::size_t cut = kept.size() - 1;
    while (cut > 1 && (static_cast<unsigned char>(kept[cut]) & 0xC0) == 0x80) --cut;  // character start
    if (textWidth(kept) + dots + margin <= width) break;
    kept = kept.substr(0, cut);
  }
  // A first character of several bytes stays whole.
  if (kept.size() == 1 && (static_cast<unsigned char>(kept[0]) & 0x80)) {
    // The loop can leave only the lead byte of the first character; its continuation bytes are
    // taken back from `text`.
    std::size_t end = 1;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    kept = text.substr(0, end);
  }
  return {std::string(kept) + "...", true};
}

}  // namespace rigtree
