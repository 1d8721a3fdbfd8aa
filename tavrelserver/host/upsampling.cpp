// Upsampling filters: per lane a fourth-order recursive low-pass (two direct-form II
// sections), times the gain and the lane's period, rounded and saturated. Coefficients and
// state are interleaved by group of four lanes, so one vector operation serves four lanes.

#include "tavrelserver/host/upsampling.h"

#include "tavrelserver/core/nspImage.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

const float g_afUpsamplingDefault[9] = {-1.90514147f, 0.907755971f, 2.0f, 1.0f, -1.95804322f,
                                        0.960730314f, 2.0f,         1.0f, 4.39093242e-7f};

namespace {

constexpr int kQuads = UPSAMPLING_LANES / 4;
constexpr float kLow = -32768.0f;
constexpr float kHigh = 32767.0f;

// Coefficient k (a1 a2 b1 b2, a1' a2' b1' b2', gain) and the state (w1 w2, w1' w2') of
// four lanes, lane by lane inside each row.
enum { kA1, kA2, kB1, kB2, kA1b, kA2b, kB1b, kB2b, kGain, kCoefs };
enum { kW1, kW2, kW1b, kW2b, kStates };

struct alignas(16) UpsamplingQuad {
  float coef[kCoefs][4];
  float state[kStates][4];
};

UpsamplingQuad m_avfFltUSMP[kQuads];
alignas(16) float m_avfPeriod[kQuads][4];
bool m_abHasFilter[UPSAMPLING_LANES];

void LoadCoefficients(uint32_t lane, const float* set) {
  UpsamplingQuad& quad = m_avfFltUSMP[lane / 4];
  for (int k = 0; k < kCoefs; ++k) quad.coef[k][lane % 4] = set[k];
}

// The vector unit's rules, so that both forms give the same bits: max and min return the
// second operand when either is not a number; rounding follows the current mode (to nearest,
// ties to even).
inline float VectorMax(float a, float b) { return a > b ? a : b; }
inline float VectorMin(float a, float b) { return a < b ? a : b; }

}  // namespace

void InitializeUpsampling() {
  memset(m_abHasFilter, 0, sizeof m_abHasFilter);
  memset(m_avfPeriod, 0, sizeof m_avfPeriod);
  // A new set starts from rest: the filter memory of the previous set would ring into it.
  for (UpsamplingQuad& quad : m_avfFltUSMP) memset(quad.state, 0, sizeof quad.state);
  for (uint32_t lane = 0; lane < UPSAMPLING_LANES; ++lane)
    LoadCoefficients(lane, nspmem->filterCoefs[UPSAMPLING_OPEN_FILTER - 1]);
}

void SetUpsamplingPeriod(uint32_t chanIndex, uint32_t period) {
  if (chanIndex >= UPSAMPLING_LANES) return;
  m_avfPeriod[chanIndex / 4][chanIndex % 4] = float(period);
}

void SetUpsamplingFilter(int chanIndex, uint32_t filter) {
  if (chanIndex < 0 || chanIndex >= UPSAMPLING_LANES || filter > NSP_FILTERS) return;
  if (m_abHasFilter[chanIndex]) return;
  m_abHasFilter[chanIndex] = true;
  LoadCoefficients(uint32_t(chanIndex),
                   filter == UPSAMPLING_DEFAULT_FILTER ? g_afUpsamplingDefault : nspmem->filterCoefs[filter - 1]);
}

void LockUpsamplingFilter(uint32_t chanIndex) {
  if (chanIndex < UPSAMPLING_LANES) m_abHasFilter[chanIndex] = true;
}

void LockUpsamplingFilters() {
  for (bool& locked : m_abHasFilter) locked = true;
}

bool UpsamplingLocked(uint32_t chanIndex) { return chanIndex < UPSAMPLING_LANES && m_abHasFilter[chanIndex]; }

void UpsampleReference(int16_t samples[UPSAMPLING_LANES]) {
  for (int lane = 0; lane < UPSAMPLING_LANES; ++lane) {
    UpsamplingQuad& quad = m_avfFltUSMP[lane / 4];
    const int j = lane % 4;
    const auto c = [&](int k) { return quad.coef[k][j]; };
    float& w1 = quad.state[kW1][j];
    float& w2 = quad.state[kW2][j];
    float& w1b = quad.state[kW1b][j];
    float& w2b = quad.state[kW2b][j];
    const float s = 32768.0f - float(uint16_t(samples[lane]));
    const float w0 = s - c(kA1) * w1 - c(kA2) * w2;
    const float y1 = w0 + c(kB1) * w1 + c(kB2) * w2;
    w2 = w1;
    w1 = w0;
    const float w0b = y1 - c(kA1b) * w1b - c(kA2b) * w2b;
    const float y2 = w0b + c(kB1b) * w1b + c(kB2b) * w2b;
    w2b = w1b;
    w1b = w0b;
    const float out = y2 * c(kGain) * m_avfPeriod[lane / 4][j];
    samples[lane] = int16_t(std::lrint(VectorMin(VectorMax(out, kLow), kHigh)));
  }
}

#if defined(__SSE2__)

void Upsample(int16_t samples[UPSAMPLING_LANES]) {
  const __m128 offset = _mm_set1_ps(32768.0f);
  const __m128 low = _mm_set1_ps(kLow);
  const __m128 high = _mm_set1_ps(kHigh);
  const __m128i zero = _mm_setzero_si128();
  for (int q = 0; q < kQuads; ++q) {
    UpsamplingQuad& quad = m_avfFltUSMP[q];
    const auto c = [&](int k) { return _mm_load_ps(quad.coef[k]); };
    __m128i* const words = reinterpret_cast<__m128i*>(samples + 4 * q);
    const __m128i raw = _mm_unpacklo_epi16(_mm_loadl_epi64(words), zero);  // as unsigned 16-bit
    const __m128 s = _mm_sub_ps(offset, _mm_cvtepi32_ps(raw));
    const __m128 w1 = _mm_load_ps(quad.state[kW1]);
    const __m128 w2 = _mm_load_ps(quad.state[kW2]);
    const __m128 w1b = _mm_load_ps(quad.state[kW1b]);
    const __m128 w2b = _mm_load_ps(quad.state[kW2b]);
    const __m128 w0 = _mm_sub_ps(_mm_sub_ps(s, _mm_mul_ps(c(kA1), w1)), _mm_mul_ps(c(kA2), w2));
    const __m128 y1 = _mm_add_ps(_mm_add_ps(w0, _mm_mul_ps(c(kB1), w1)), _mm_mul_ps(c(kB2), w2));
    const __m128 w0b = _mm_sub_ps(_mm_sub_ps(y1, _mm_mul_ps(c(kA1b), w1b)), _mm_mul_ps(c(kA2b), w2b));
    const __m128 y2 = _mm_add_ps(_mm_add_ps(w0b, _mm_mul_ps(c(kB1b), w1b)), _mm_mul_ps(c(kB2b), w2b));
    _mm_store_ps(quad.state[kW2], w1);
    _mm_store_ps(quad.state[kW1], w0);
    _mm_store_ps(quad.state[kW2b], w1b);
    _mm_store_ps(quad.state[kW1b], w0b);
    const __m128 out = _mm_mul_ps(_mm_mul_ps(y2, c(kGain)), _mm_load_ps(m_avfPeriod[q]));
    const __m128i rounded = _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(out, low), high));
    _mm_storel_epi64(words, _mm_packs_epi32(rounded, rounded));
  }
}

#else

void Upsample(int16_t samples[UPSAMPLING_LANES]) { UpsampleReference(samples); }

#endif
