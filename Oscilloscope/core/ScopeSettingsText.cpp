/*
 * Turns numbers into the text that settings are stored as, and reads a number from the front of
 * such a text. The integer readers skip blanks, take a sign or a "0x" prefix and then gather
 * digits under a limit, so a long number saturates instead of wrapping. The float reader and the
 * whole-number test use strtod, which is why they first copy the view into a terminated string.
 */
#include "Oscilloscope/core/ScopeSettingsText.h"

#include <cctype>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace oscilloscope {
namespace {

// Gives text.size() when only blanks are left. The cast matters because isspace is undefined for
// negative char values.
size_t SkipBlanks(std::string_view text, size_t at) {
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  return at;
}

// 99 lies above both bases used here, so a character that is no digit fails the last test. So does
// 'a' in base 10, whose value is 10.
int DigitValue(char c, int base) {
  int value = 99;
  if (c >= '0' && c <= '9') value = c - '0';
  else if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  return value < base ? value : -1;
}

// Digits from `at` in `base`, saturating at `limit`.
unsigned long long ParseDigits(std::string_view text, size_t at, int base, unsigned long long limit) {
  // Capping after every digit keeps the next multiplication small: the largest limit, 2^32 - 1,
  // times 16 plus 15 still fits in 64 bits.
  unsigned long long value = 0;
  for (; at < text.size(); ++at) {
    const int digit = DigitValue(text[at], base);
    if (digit < 0) break;
    value = value * unsigned(base) + unsigned(digit);
    if (value > limit) value = limit;
  }
  return value;
}

}  // namespace

std::string FormatTenths(float value) {
  char text[64];
  // Short numbers are padded to four characters: 3.5 gives " 3.5" and 12.5 gives "12.5".
  std::snprintf(text, sizeof text, "%4.1f", double(value));
  return text;
}

std::string FormatInt(long long value) { return std::to_string(value); }

int ParseIntPrefix(std::string_view text) {
  size_t at = SkipBlanks(text, 0);
  bool negative = false;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
  // The negative range reaches one further, so "-99999999999" stops at -2147483648 and
  // "99999999999" at 2147483647.
  const unsigned long long limit = negative ? 1ULL + INT_MAX : unsigned(INT_MAX);
  const unsigned long long magnitude = ParseDigits(text, at, 10, limit);
  // The sign is applied in long long because 2147483648 does not fit an int before it is negated.
  return negative ? int(-static_cast<long long>(magnitude)) : int(magnitude);
}

unsigned long ParseColorPrefix(std::string_view text) {
  const size_t at = SkipBlanks(text, 0);
  // "0x" without digits after it gives 0.
  if (text.size() > at + 1 && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X'))
    return static_cast<unsigned long>(ParseDigits(text, at + 2, 16, UINT32_MAX));
  const int value = ParseIntPrefix(text);
  // A decimal colour has the int limits, and a negative one wraps to 32 bits: "-1" gives
  // 0xFFFFFFFF.
  return static_cast<unsigned long>(static_cast<uint32_t>(value));
}

float ParseFloatPrefix(std::string_view text) {
  // strtod needs a terminated text; a settings value is short, so the copy is cheap.
  const std::string copy(text.substr(0, 512));
  const double value = std::strtod(copy.c_str(), nullptr);
  // Infinity and overflow become 3.0e38 with their sign, which a float can still hold, and "nan"
  // becomes 0. Callers always get a finite value.
  if (!std::isfinite(value)) return std::isnan(value) ? 0.0f : (value > 0 ? 3.0e38f : -3.0e38f);
  if (value > 3.0e38) return 3.0e38f;
  if (value < -3.0e38) return -3.0e38f;
  return float(value);
}

bool IsWholeNumber(std::string_view text) {
  if (text.size() > 64) return false;
  const std::string copy(text);
  char* end = nullptr;
  const double value = std::strtod(copy.c_str(), &end);
  // An unmoved end pointer means that strtod found no number, as for an empty text.
  if (end == copy.c_str() || !std::isfinite(value)) return false;
  // Only blanks may follow the number: "5 " passes and "5x" does not.
  return SkipBlanks(copy, size_t(end - copy.c_str())) == copy.size();
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

}  // namespace oscilloscope
