#pragma once
// Texts inside records: 8-bit, NUL-terminated inside a fixed field when written by us,
// but a record from another program or the instrument may fill its field to the end.
// Every read is bounded by the field; every write cuts to fit and terminates.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "instlib/qzMessageRecords.h"

// The text of a fixed field, up to its NUL or the field's end.
template <std::size_t N>
std::string_view qzFieldText(const char (&field)[N]) {
  return std::string_view(field, strnlen(field, N));
}

// Length of the longest prefix of text that fits in limit bytes without cutting a UTF-8
// character apart.
inline std::size_t qzUtf8PrefixLength(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text.size();
  std::size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}

// Writes text into a fixed field of `size` bytes (at least 1): cut at a character
// boundary so that it and its NUL fit, the rest of the field zeroed. Returns the bytes
// of text kept.
inline std::size_t qzSetFieldText(char* field, std::size_t size, std::string_view text) {
  const std::size_t kept = qzUtf8PrefixLength(text, size - 1);
  // An empty view may have no bytes at all (a null pointer), which memcpy may not be given.
  if (kept > 0) std::memcpy(field, text.data(), kept);
  std::memset(field + kept, 0, size - kept);
  return kept;
}
template <std::size_t N>
std::size_t qzSetFieldText(char (&field)[N], std::string_view text) {
  return qzSetFieldText(field, N, text);
}

// The text of a log packet as far as the packet reaches: only part of the field travels,
// and the text may lack its NUL there.
inline std::string_view qzLogText(const qzPKT_LOG& log) {
  const std::size_t packetBytes = qzPKT_HEADER_SIZE + 4u * log.header.dlen;
  const std::size_t textAt = offsetof(qzPKT_LOG, desc);
  if (packetBytes <= textAt) return {};
  const std::size_t room = std::min(packetBytes - textAt, sizeof log.desc);
  return std::string_view(log.desc, strnlen(log.desc, room));
}

// The program file name of a program query, when it is a plain file name: the query
// comes from outside, and its name is tested for existence beside the main program, so
// a path (a separator, "." or "..") is refused and yields "".
inline std::string_view qzAppQueryFileName(const qzPKT_APP_QUERY& query) {
  const std::string_view name = qzFieldText(query.appname);
  if (name.empty() || name == "." || name == "..") return {};
  if (name.find_first_of("/\\") != std::string_view::npos) return {};
  return name;
}
