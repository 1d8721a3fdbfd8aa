#pragma once
// Copying and clearing packets of a few dozen words (internal to the rings).
// Packets are short: 16-byte moves beat the string instructions the compiler picks for
// a copy of variable length.

#include <cstdint>
#include <cstring>

inline void qzCopyWords(uint32_t* to, const uint32_t* from, uint32_t n) {
  uint32_t i = 0;
  for (; i + 4 <= n; i += 4) std::memcpy(to + i, from + i, 16);
  for (; i < n; ++i) to[i] = from[i];
}

inline void qzClearWords(uint32_t* to, uint32_t n) {
  static constexpr uint32_t kZero[4] = {};
  uint32_t i = 0;
  for (; i + 4 <= n; i += 4) std::memcpy(to + i, kZero, 16);
  for (; i < n; ++i) to[i] = 0;
}
