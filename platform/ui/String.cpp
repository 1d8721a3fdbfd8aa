/*
 * Formats, searches, cuts and edits text in place on top of std::string. Positions and lengths are
 * byte counts held in int, so a UTF-8 character of several bytes counts as several. Searches turn
 * npos into -1, cuts clamp their arguments into the text where std::string would throw, and a null
 * text to compare, find or replace counts as "".
 */
#include "platform/ui/String.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <strings.h>

void CString::FormatV(const char* format, va_list args) {
  va_list copy;
  // The measuring pass uses up the list it is given, so it runs on a copy and leaves args for the
  // pass that writes.
  va_copy(copy, args);
  const int needed = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (needed < 0) {
    clear();
    return;
  }
  // The extra byte holds vsnprintf's closing NUL, which the resize drops: "%d" with 42 needs 2,
  // gets 3 and ends as 2. Writing to a separate string lets an argument point into this string's
  // own text.
  std::string text(static_cast<size_t>(needed) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  text.resize(static_cast<size_t>(needed));
  assign(std::move(text));
}

void CString::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
}

void CString::AppendFormat(const char* format, ...) {
  CString tail;
  va_list args;
  va_start(args, format);
  tail.FormatV(format, args);
  va_end(args);
  append(tail);
}

int CString::Compare(const char* other) const { return std::string::compare(other ? other : ""); }

int CString::CompareNoCase(const char* other) const { return strcasecmp(c_str(), other ? other : ""); }

int CString::Find(const char* what, int start) const {
  // A start equal to the length is allowed: "" is found there, while other text gives -1.
  if (start < 0 || start > GetLength()) return -1;
  const size_t at = find(what ? what : "", static_cast<size_t>(start));
  return at == npos ? -1 : static_cast<int>(at);
}

int CString::Find(char what, int start) const {
  if (start < 0 || start > GetLength()) return -1;
  const size_t at = find(what, static_cast<size_t>(start));
  return at == npos ? -1 : static_cast<int>(at);
}

int CString::ReverseFind(char what) const {
  const size_t at = rfind(what);
  return at == npos ? -1 : static_cast<int>(at);
}

CString CString::Left(int count) const { return substr(0, static_cast<size_t>(std::clamp(count, 0, GetLength()))); }

CString CString::Mid(int first, int count) const {
  first = std::clamp(first, 0, GetLength());
  const int available = GetLength() - first;
  // A negative count takes the rest. In "abcdef", first 4 and count 5 leave 2 available and give
  // "ef".
  return substr(static_cast<size_t>(first), static_cast<size_t>(count < 0 ? available : std::min(count, available)));
}

CString CString::Right(int count) const {
  count = std::clamp(count, 0, GetLength());
  return substr(size() - static_cast<size_t>(count));
}

CString& CString::MakeLower() {
  // tolower is undefined for negative values other than EOF, and a plain char may be negative for
  // bytes above 127.
  for (char& c : *this) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return *this;
}

CString& CString::MakeUpper() {
  for (char& c : *this) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return *this;
}

CString& CString::Trim() {
  const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!empty() && blank(back())) pop_back();
  erase(begin(), std::find_if_not(begin(), end(), blank));
  return *this;
}

int CString::Replace(const char* from, const char* to) {
  const std::string needle(from ? from : ""), replacement(to ? to : "");
  if (needle.empty()) return 0;
  int count = 0;
  // The search goes on behind the inserted text, so a replacement containing the needle cannot
  // loop: "a" to "aa" in "aba" gives "aabaa" and 2.
  for (size_t at = find(needle); at != npos; at = find(needle, at + replacement.size())) {
    replace(at, needle.size(), replacement);
    ++count;
  }
  return count;
}
