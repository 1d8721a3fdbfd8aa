#include "Raster/core/OpenExtremes.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace raster {

void OpenExtremes::Assign(size_t channels) {
  min_.assign(channels, std::numeric_limits<int16_t>::max());
  max_.assign(channels, std::numeric_limits<int16_t>::min());
}

// At full rate every group packet passes here with a few hundred samples: eight at a time
// they cost a fraction of what one at a time does.
void OpenExtremes::Take(const uint8_t* samples, uint32_t first, uint32_t count, int16_t* newest) {
  int16_t* low = min_.data() + first;
  int16_t* high = max_.data() + first;
  newest += first;
  uint32_t k = 0;
#if defined(__SSE2__)
  for (; k + 8 <= count; k += 8) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + 2 * k));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(newest + k), s);
    const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(low + k));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(low + k), _mm_min_epi16(l, s));
    const __m128i h = _mm_loadu_si128(reinterpret_cast<const __m128i*>(high + k));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(high + k), _mm_max_epi16(h, s));
  }
#endif
  for (; k < count; ++k) {
    int16_t s;
    std::memcpy(&s, samples + 2 * k, sizeof s);
    newest[k] = s;
    low[k] = std::min(low[k], s);
    high[k] = std::max(high[k], s);
  }
}

}  // namespace raster
