#pragma once
// Texts of record fields and numbers as the lists print them.

#include <cstdio>
#include <cstring>
#include <string>

namespace rigtree {

// A label field of 16 characters, which need not end in a NUL.
inline std::string Label16(const char* text) { return std::string(text, strnlen(text, 16)); }

template <typename... Args>
std::string Format(const char* format, Args... args) {
  char text[128];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

}  // namespace rigtree
