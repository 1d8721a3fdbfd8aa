#pragma once
// Four channel lanes in one value: the signal chain keeps every per-lane quantity quad by
// quad, so that one arithmetic operation serves four channels. The type is the compiler's
// generic 16-byte vector, which becomes SSE2 on x86-64 and the native vector unit (or
// plain code) elsewhere; only the rounding store has an SSE2 form of its own.
//
// The type may alias floats (as the SSE2 types do), so a float[272] row of the memory
// image can be worked on as 68 quads and a quad array handed on as 272 floats.

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

typedef float NspQuad __attribute__((vector_size(16), __may_alias__));
typedef int32_t NspQuadInt __attribute__((vector_size(16), __may_alias__));
typedef double NspQuadDouble __attribute__((vector_size(32), __may_alias__));

inline NspQuad QuadSplat(float value) { return NspQuad{value, value, value, value}; }

// Non-zero in the lanes whose value is NaN or infinite.
inline NspQuadInt QuadNonFinite(NspQuad value) {
  const NspQuad difference = value - value;  // 0 for finite values, NaN otherwise
  return difference != difference;
}

// Non-zero in the lanes whose value is NaN or beyond +-limit.
inline NspQuadInt QuadOutside(NspQuad value, float limit) {
  return !((value <= QuadSplat(limit)) & (value >= QuadSplat(-limit)));
}

inline bool QuadAny(NspQuadInt mask) {
  uint64_t halves[2];
  memcpy(halves, &mask, sizeof halves);
  return (halves[0] | halves[1]) != 0;
}

// Whether every lane of a comparison of four doubles is true.
template <typename Mask>
inline bool QuadAllSet(const Mask& mask) {
  static_assert(sizeof(Mask) == 32);
  uint64_t lanes[4];
  memcpy(lanes, &mask, sizeof lanes);
  return (lanes[0] & lanes[1] & lanes[2] & lanes[3]) == ~uint64_t(0);
}

// `whenSet` in the lanes where `mask` is set, `otherwise` elsewhere.
inline NspQuad QuadSelect(NspQuadInt mask, NspQuad whenSet, NspQuad otherwise) {
  return mask ? whenSet : otherwise;
}

// NaN becomes 0; everything else is clamped to the 16-bit range (still a float).
inline NspQuad QuadClampToInt16Range(NspQuad value) {
  value = (value == value) ? value : QuadSplat(0.0f);
  value = (value < QuadSplat(-32768.0f)) ? QuadSplat(-32768.0f) : value;
  return (value > QuadSplat(32767.0f)) ? QuadSplat(32767.0f) : value;
}

// Round to nearest with ties to even, saturated to 16 bits, NaN as 0; in 32-bit lanes.
// Adding and taking away 1.5 x 2^23 leaves a float of that magnitude no fraction bits,
// so the addition itself rounds (the default rounding mode is nearest-even).
inline NspQuadInt QuadRoundToInt16Portable(NspQuad value) {
  const NspQuad kShift = QuadSplat(12582912.0f);
  const NspQuad rounded = (QuadClampToInt16Range(value) + kShift) - kShift;
  return __builtin_convertvector(rounded, NspQuadInt);
}

inline NspQuadInt QuadRoundToInt16(NspQuad value) {
#if defined(__SSE2__)
  const __m128i rounded = _mm_cvtps_epi32(__m128(QuadClampToInt16Range(value)));
  return NspQuadInt(rounded);
#else
  return QuadRoundToInt16Portable(value);
#endif
}

// One lane's value as the record keeps it: rounded (ties to even) and saturated, NaN as 0.
inline int16_t NspRoundToInt16(float value) {
  if (!(value == value)) return 0;
  if (value <= -32768.0f) return INT16_MIN;
  if (value >= 32767.0f) return INT16_MAX;
  return int16_t(std::nearbyint(value));
}

// Truncated toward zero and saturated to 16 bits, NaN as 0.
inline int16_t NspTruncateToInt16(float value) {
  if (!(value == value)) return 0;
  if (value <= -32768.0f) return INT16_MIN;
  if (value >= 32767.0f) return INT16_MAX;
  return int16_t(value);
}

// Truncated toward zero and saturated to 32 unsigned bits, NaN and negatives as 0.
inline uint32_t NspTruncateToUint32(double value) {
  if (!(value > 0.0)) return 0;
  if (value >= 4294967295.0) return UINT32_MAX;
  return uint32_t(value);
}

// A double as the nearest float, saturated to the largest finite floats; NaN stays NaN.
inline float NspSaturateToFloat(double value) {
  if (value > 3.4028234663852886e38) return 3.4028234663852886e38f;
  if (value < -3.4028234663852886e38) return -3.4028234663852886e38f;
  return float(value);
}

// Writes four lanes' continuous and spike values, rounded and saturated, as the four
// {continuous, spike} pairs of 16-bit values at `pairs`.
inline void QuadStorePairs(int16_t* pairs, NspQuad continuous, NspQuad spike) {
#if defined(__SSE2__)
  const __m128i c = __m128i(QuadRoundToInt16(continuous));
  const __m128i s = __m128i(QuadRoundToInt16(spike));
  const __m128i interleaved = _mm_unpacklo_epi16(_mm_packs_epi32(c, c), _mm_packs_epi32(s, s));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(pairs), interleaved);
#else
  const NspQuadInt c = QuadRoundToInt16Portable(continuous);
  const NspQuadInt s = QuadRoundToInt16Portable(spike);
  for (int lane = 0; lane < 4; ++lane) {
    pairs[2 * lane] = int16_t(c[lane]);
    pairs[2 * lane + 1] = int16_t(s[lane]);
  }
#endif
}
