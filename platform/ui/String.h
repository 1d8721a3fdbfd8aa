/*
 * Derives from std::string and adds no data of its own, so the standard operations work on it
 * beside the added ones. Conversions from and to const char* are implicit, and the + overloads
 * give a CString back for each mix of operands they take, counting a null pointer as "".
 */
#pragma once
// CString: the programs' 8-bit (UTF-8) text, a std::string with the operations the
// programs use.

#include <cstdarg>
#include <string>
#include <string_view>

class CString : public std::string {
 public:
  CString() = default;
  // Null becomes "", because building a std::string from a null pointer is undefined.
  CString(const char* text) : std::string(text ? text : "") {}
  CString(std::string text) : std::string(std::move(text)) {}
  CString(std::string_view text) : std::string(text) {}
  // Takes exactly length bytes, NULs included. The length must not be negative: the cast would
  // make it a huge size.
  CString(const char* text, int length) : std::string(text, static_cast<size_t>(length)) {}

  // The pointer holds only until the string is next changed or destroyed.
  operator const char*() const { return c_str(); }
  int GetLength() const { return static_cast<int>(size()); }
  bool IsEmpty() const { return empty(); }
  void Empty() { clear(); }
  // Needed for "%s" in a variadic call such as Format, where the implicit conversion is not
  // applied.
  const char* GetString() const { return c_str(); }

  // The hidden this counts as argument 1, so the format is 2 and its values start at 3.
  void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void FormatV(const char* format, va_list args);
  void AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));

  int Compare(const char* other) const;
  int CompareNoCase(const char* other) const;
  int Find(const char* what, int start = 0) const;
  int Find(char what, int start = 0) const;
  int ReverseFind(char what) const;
  CString Left(int count) const;
  CString Mid(int first, int count = -1) const;
  CString Right(int count) const;
  CString& MakeLower();
  CString& MakeUpper();
  CString& Trim();
  int Replace(const char* from, const char* to);
};

inline CString operator+(const CString& a, const CString& b) {
  return CString(static_cast<const std::string&>(a) + static_cast<const std::string&>(b));
}
inline CString operator+(const CString& a, const char* b) { return CString(static_cast<const std::string&>(a) + (b ? b : "")); }
inline CString operator+(const char* a, const CString& b) { return CString((a ? a : "") + static_cast<const std::string&>(b)); }
inline CString operator+(const CString& a, char b) { return CString(static_cast<const std::string&>(a) + b); }
inline CString operator+(const std::string& a, const CString& b) { return CString(a + static_cast<const std::string&>(b)); }
inline CString operator+(const CString& a, const std::string& b) { return CString(static_cast<const std::string&>(a) + b); }
// Without this overload a temporary std::string plus a CString would be ambiguous: the standard's
// && version fits the left operand better, the const& one above fits the right better.
inline CString operator+(std::string&& a, const CString& b) { return CString(std::move(a) + static_cast<const std::string&>(b)); }
inline CString operator+(CString&& a, const CString& b) { return CString(static_cast<std::string&&>(a) + static_cast<const std::string&>(b)); }
inline CString operator+(CString&& a, const char* b) { return CString(static_cast<std::string&&>(a) + (b ? b : "")); }
