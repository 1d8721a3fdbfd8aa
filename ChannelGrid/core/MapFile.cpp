/*
 * Turns the text of a map file into a description and a list of entries. ParseMapText splits the
 * text into lines, skips the leading // lines, takes the next line as the description and reads
 * entries from there on. Lines and fields are views into the caller's text, which must outlive the
 * parsing; the results are copies. Range checks are separate: an entry that parses can still fail
 * IsValid, which needs the channel count.
 */
#include "ChannelGrid/core/MapFile.h"

#include "platform/kernel/RegularFile.h"

#include "instlib/qzRecordText.h"

#include <cctype>
#include <climits>

namespace grid {
namespace {

bool IsSeparator(char c) { return c == ' ' || c == ',' || c == '\t' || c == '\r'; }

std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsSeparator(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !IsSeparator(line[i])) ++i;
    // Runs of separators count as one, so "1,,2" gives two fields and a missing value shifts the
    // later ones.
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

int32_t ParseBank(std::string_view field) {
  const unsigned char first = static_cast<unsigned char>(field.front());
  // A letter counts from 1, in either case: "C" and "c" give 3. The field must not be empty, which
  // SplitFields ensures.
  if (std::isalpha(first)) return std::toupper(first) - 'A' + 1;
  return SaturatingAtoi(field);
}

MapEntry ParseEntry(const std::vector<std::string_view>& fields) {
  MapEntry entry;
  entry.column = SaturatingAtoi(fields[0]);
  entry.row = SaturatingAtoi(fields[1]);
  entry.bank = ParseBank(fields[2]);
  entry.pin = SaturatingAtoi(fields[3]);
  if (fields.size() > 4) entry.label = CleanMapText(fields[4], kMapLabelMax);
  return entry;
}

// Splits the text into lines without their "\n", cut to kMapLineMax characters.
std::vector<std::string_view> SplitLines(std::string_view text) {
  static constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  // A byte order mark left in place would keep the first line from matching "//".
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    lines.push_back(line.substr(0, kMapLineMax));
  }
  return lines;
}

std::string_view WithoutLineEnd(std::string_view line) {
  while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

bool MapEntry::IsValid(uint32_t channels) const {
  return column >= 0 && row >= 0 && uint32_t(column) < channels && uint32_t(row) < channels && bank >= 1 &&
         bank <= kMapBanks && pin >= 1 && pin <= kMapPins;
}

int32_t SaturatingAtoi(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Capped at 2^31 after each digit, so value can't overflow however long the number is, and
    // -2147483648 still comes out exactly.
    if (value > int64_t(INT32_MAX) + 1) value = int64_t(INT32_MAX) + 1;
  }
  if (negative) return int32_t(-value);
  return value > INT32_MAX ? INT32_MAX : int32_t(value);
}

std::string CleanMapText(std::string_view text, std::size_t limit) {
  std::string clean;
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) clean.push_back(c);
  clean.resize(qzUtf8PrefixLength(clean, limit));
  return clean;
}

MapFileText ParseMapText(std::string_view text) {
  MapFileText map;
  const std::vector<std::string_view> lines = SplitLines(text);
  std::size_t i = 0;
  while (i < lines.size() && lines[i].substr(0, 2) == "//") ++i;
  // Nothing but // lines, or no text at all, leaves hasDescription false.
  if (i == lines.size()) return map;
  map.hasDescription = true;
  map.description = CleanMapText(WithoutLineEnd(lines[i]), kMapDescriptionMax);
  for (++i; i < lines.size(); ++i) {
    const std::vector<std::string_view> fields = SplitFields(lines[i]);
    // The first line with fewer than four fields ends the list, a blank one included; later lines
    // are not parsed.
    if (fields.size() < 4) break;
    map.entries.push_back(ParseEntry(fields));
  }
  return map;
}

std::optional<std::string> ReadMapFile(const std::string& path) {
  return platform::ReadRegularFile(path, kMapFileMaxBytes);
}

}  // namespace grid
