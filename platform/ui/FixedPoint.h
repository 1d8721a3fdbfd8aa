#pragma once
// 16.16 fixed-point scales of the drawn displays (65536 is 1.0): a pixel offset is
// (value x scale) >> 16, shifted arithmetically. Products are taken in 64 bits, so a
// value times a scale never overflows; results are saturated to 32 bits. Where the 32-bit
// product would not have overflowed the results are the same as in 32 bits.

#include <algorithm>
#include <cstdint>

namespace fixed16 {

constexpr int32_t Saturate(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// (numerator << 16) / denominator, truncated toward zero; 0 for a denominator of 0.
constexpr int32_t Ratio(int64_t numerator, int64_t denominator) {
  return denominator == 0 ? 0 : Saturate(numerator * 65536 / denominator);
}

// (value x scale) >> 16.
constexpr int32_t Apply(int64_t value, int32_t scale) { return Saturate((value * scale) >> 16); }

}  // namespace fixed16
