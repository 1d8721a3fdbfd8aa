// Multi-rate threshold, trigger and alignment: the envelope at 15 kHz, the trigger tests
// at 5 kHz, the automatic threshold at 2 Hz, the alignment and the feature spaces of a
// triggered spike, and the two processor-wide detection packets.

#include "tavrelserver/core/nspMultiRates.h"

#include "tavrelserver/core/nspAinpInternal.h"
#include "tavrelserver/core/nspLog.h"
#include "tavrelserver/core/nspServer.h"
#include "tavrelserver/core/nspSort.h"
#include "tavrelserver/core/nspTransport.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

NspMultiRates g_mr;

namespace {

constexpr int kRate3 = 3;
constexpr int kRate4 = 7500;
constexpr int kWindow = 24;      // alignment window, 15 kHz rows
constexpr int kWindowLead = 10;  // rows of the window before the trigger's row
constexpr int kTemplate = 36;    // rows of the two-template correlation
constexpr uint32_t kManualArtifactHold = 48;  // samples
constexpr uint32_t kAutoArtifactHold = 8;     // 5 kHz ticks
constexpr uint64_t kArtifactLogSpacing = 3000;  // samples (100 ms) between two artifact logs

// Spike templates of the high and the low band.
constexpr float fKernelHigh[40] = {
    -0.108473f, -0.157608f, -0.276731f, -0.667796f, -1.545243f, -2.138218f, -1.407728f, 0.534487f,
    2.953867f,  4.505465f,  2.980358f,  1.324002f,  0.364082f,  -0.393661f, -0.855744f, -1.097973f,
    -1.23513f,  -1.260324f, -1.196958f, -1.05282f,  -0.817752f, -0.554267f, -0.339783f, -0.180654f};
constexpr float fKernelLow[40] = {
    0.091943f,  0.096038f,  0.091563f,  0.067289f,  -0.000054f, -0.147488f, -0.394201f, -0.702332f,
    -0.973549f, -1.095055f, -1.011696f, -0.767993f, -0.44123f,  -0.092363f, 0.239594f,  0.52623f,
    0.75549f,   0.918614f,  1.013811f,  1.04393f,   1.018246f,  0.947675f,  0.846823f,  0.725453f,
    0.595228f,  0.464325f,  0.340988f,  0.229545f,  0.1331f,    0.051464f,  -0.016341f, -0.071113f,
    -0.114549f, -0.148126f, -0.172305f, -0.189215f};

// The 1,500 Hz Butterworth low pass of the envelope at 15 kHz, four lanes at a time: two
// sections of the chain's cascade with one gain after the second. Every lane has the same
// coefficients, so a quad keeps only its state.
constexpr double kEnvA1 = -1.0485996, kEnvA2 = 0.29614034;
constexpr double kEnvA1b = -1.3209134, kEnvA2b = 0.63273877;
constexpr double kEnvB1 = 2.0, kEnvB2 = 1.0;
constexpr double kEnvGain = 0.004824343;

struct EnvelopeFilter {
  NspQuadDouble s1, s2, t1, t2;  // state of sections 1 and 2
};
EnvelopeFilter m_isFltLow1500[NSP_QUADS];

void InitEnvelopeFilter() {
  for (EnvelopeFilter& f : m_isFltLow1500) f = EnvelopeFilter{};
}

typedef int64_t EnvelopeMask __attribute__((vector_size(32)));

// One step of the low pass; `usable` is set in the lanes whose output is finite and within
// the chain's limit.
inline __attribute__((always_inline)) NspQuad EnvelopeStep(EnvelopeFilter& f, NspQuad input, EnvelopeMask* usable) {
  const NspQuadDouble x = __builtin_convertvector(input, NspQuadDouble);
  const NspQuadDouble w = x - kEnvA1 * f.s1 - kEnvA2 * f.s2;
  const NspQuadDouble y1 = kEnvB2 * f.s2 + w + kEnvB1 * f.s1;
  f.s2 = f.s1;
  f.s1 = w;
  const NspQuadDouble u = y1 - kEnvA1b * f.t1 - kEnvA2b * f.t2;
  const NspQuadDouble y = (kEnvB2 * f.t2 + u + kEnvB1 * f.t1) * kEnvGain;
  f.t2 = f.t1;
  f.t1 = u;
  *usable = (y <= NSP_FILTER_OUTPUT_LIMIT) & (y >= -NSP_FILTER_OUTPUT_LIMIT);  // false for NaN
  return __builtin_convertvector(y, NspQuad);
}

// A lane whose output was not usable starts again from zero state, its output 0.
void RestartUnusableLanes(const EnvelopeMask* usable, NspQuad* envelope) {
  for (int q = 0; q < NSP_QUADS; ++q) {
    if (QuadAllSet(usable[q])) continue;
    EnvelopeFilter& f = m_isFltLow1500[q];
    for (int lane = 0; lane < 4; ++lane) {
      if (usable[q][lane]) continue;
      f.s1[lane] = f.s2[lane] = f.t1[lane] = f.t2[lane] = 0;
      envelope[q][lane] = 0;
    }
  }
}

void FillDefaultPackets() {
  qzPKT_SS_DETECT& detect = g_mr.detect;
  detect = qzPKT_SS_DETECT{};
  detect.header.chid = qzCHID_CONFIG;
  detect.header.type = qzTYPE_SS_DETECT_REPORT;
  detect.header.dlen = 2;
  detect.threshold = 2.2f;
  detect.multiplier = 1.55f;
  qzPKT_SS_ARTIF_REJECT& artif = g_mr.artifReject;
  artif = qzPKT_SS_ARTIF_REJECT{};
  artif.header.chid = qzCHID_CONFIG;
  artif.header.type = qzTYPE_SS_ARTIF_REJECT_REPORT;
  artif.header.dlen = 2;
  artif.maxSimulChans = NSP_LANES;
  artif.refractoryCount = 30;
}

bool IsAutomatic(int lane) { return nspmem->chan[lane].spkopts & qzSPKOPT_AUTOTHRESHOLD; }

// Beta of a started or rising trigger: one tolerance below the peak, not under half the base.
float BetaBelow(const NspTrigger& t, float v) { return std::max(v - t.tolerance, 0.5f * t.base); }

// Alpha and trough after the envelope fell to v.
void FollowTrough(NspTrigger& t, float v) {
  if (v > 0.5f * t.base) {
    t.trough = v;
    t.alpha = v + t.tolerance;
  } else {
    t.trough = NSP_NO_TROUGH;
    t.alpha = t.base;
  }
}

void LoseActiveTrigger() {
  if (g_mr.activeTriggers) --g_mr.activeTriggers;
}

// Too many lanes triggered at once: an artifact. Every lane is held; the log packet is sent
// at most once per 100 ms, so a limit of 0 cannot flood the network with one per trigger.
void RejectArtifact() {
  for (int lane = 0; lane < NSP_LANES; ++lane) {
    NspTrigger& t = g_mr.trigger[lane];
    if (IsAutomatic(lane)) {
      t.hold = std::max(t.hold, kAutoArtifactHold);
    } else {
      t.hold = std::max(t.hold, kManualArtifactHold);
      t.state = (t.state & ~NSP_MAN_ARMED) | NSP_MAN_FORCED;
    }
  }
  const uint64_t clock = nspmem->clock;
  if (g_mr.artifactLogged && clock - g_mr.lastArtifactLog < kArtifactLogSpacing) return;
  g_mr.artifactLogged = true;
  g_mr.lastArtifactLog = clock;
  char text[128];
  snprintf(text, sizeof text, "Artifact rejected. Simultaneous channels: %u", g_mr.activeTriggers);
  qzPKT_LOG log;
  NspFillLogPacket(&log, 0, text);
  QueueTesPkt(&log.header);
}

// One more lane triggered; the artifact rule when that is too many.
void GainActiveTrigger() {
  if (++g_mr.activeTriggers > g_mr.artifReject.maxSimulChans) RejectArtifact();
}

int ClampedSpikeLength() { return int(std::min<uint32_t>(nspmem->sysinfo.spikelen, NSP_PCA_SAMPLES)); }

int16_t SpikeValue(uint32_t index, int lane) { return nspmem->records[index & NSP_RING_MASK].filtered[lane].spike; }

float High(uint32_t row, int lane) { return g_vfSplitRate2High[row % NSP_SPLIT_ROWS][lane]; }

// Position of the largest lobe of the window: positive runs closed by a negative value,
// after the first value that is not positive.
int FindLobe(const float* a) {
  int k = 0;
  while (k < kWindow && a[k] > 0) ++k;
  float best = FLT_MIN, running = FLT_MIN;
  int bestAt = kWindow / 2, runningAt = kWindow / 2;
  for (; k < kWindow; ++k) {
    if (a[k] > running) {
      running = a[k];
      runningAt = k;
    }
    if (a[k] < 0) {
      if (running > best) {
        best = running;
        bestAt = runningAt;
      }
      running = FLT_MIN;
    }
  }
  return bestAt;
}

// Queues a stored detection packet as its report.
template <typename Record>
void StoreAndReport(Record* stored, const qzPKT_HEADER* request, uint16_t reportType) {
  *stored = *reinterpret_cast<const Record*>(request);
  stored->header.type = reportType;
  stored->header.dlen = 2;  // its own record, whatever the request's length
  QueueTesPkt(&stored->header);
}

}  // namespace

void InitMultiRates() {
  g_mr.startupThreshold = 1;
  g_mr.activeTriggers = 0;
  for (NspTrigger& t : g_mr.trigger) {
    t = NspTrigger{};
    t.trough = NSP_NO_TROUGH;
    t.hold = NSP_START_HOLD;
  }
  std::fill(std::begin(g_mr.envelope), std::end(g_mr.envelope), 0.0f);
  std::fill(std::begin(g_mr.noiseEnergy), std::end(g_mr.noiseEnergy), 0.0f);
  g_mr.countRate3 = kRate3;
  g_mr.countRate4 = kRate4;
  g_mr.artifactLogged = false;
  g_mr.lastArtifactLog = 0;
  FillDefaultPackets();
  InitEnvelopeFilter();
}

namespace {

inline __attribute__((always_inline)) void EnvelopeRow(uint32_t row) {
  const NspQuad* high = reinterpret_cast<const NspQuad*>(g_vfSplitRate2High[row % NSP_SPLIT_ROWS]);
  NspQuad* envelope = reinterpret_cast<NspQuad*>(g_mr.envelope);
  NspQuad* energy = reinterpret_cast<NspQuad*>(g_mr.noiseEnergy);
  const NspQuadInt noSign = {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX};
  EnvelopeMask usable[NSP_QUADS];
  EnvelopeMask allUsable = ~EnvelopeMask{};
  for (int q = 0; q < NSP_QUADS; ++q) {
    const NspQuad a = NspQuad(NspQuadInt(high[q]) & noSign);  // |high band|
    energy[q] += a;
    envelope[q] = EnvelopeStep(m_isFltLow1500[q], a, &usable[q]);
    allUsable &= usable[q];
  }
  if (__builtin_expect(!QuadAllSet(allUsable), 0)) RestartUnusableLanes(usable, envelope);
}

#if defined(__x86_64__)
// The same arithmetic four doubles per instruction where the processor has them.
__attribute__((target("avx"))) void EnvelopeRowWide(uint32_t row) { EnvelopeRow(row); }
void EnvelopeRowNarrow(uint32_t row) { EnvelopeRow(row); }
void (*const m_envelopeRow)(uint32_t) = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx") ? EnvelopeRowWide : EnvelopeRowNarrow;
}();
#else
void (*const m_envelopeRow)(uint32_t) = [](uint32_t row) { EnvelopeRow(row); };
#endif

}  // namespace

void ComputeEnvelope(uint32_t row) { m_envelopeRow(row); }

bool CountDetectionTick() {
  if (--g_mr.countRate3 > 0) return false;
  g_mr.countRate3 = kRate3;
  return true;
}

void CountThresholdUpdate() {
  if (--g_mr.countRate4 > 0) return;
  g_mr.countRate4 = kRate4;
  UpdateThreshold(g_mr.noiseEnergy);
  std::fill(std::begin(g_mr.noiseEnergy), std::end(g_mr.noiseEnergy), 0.0f);
  sort_UpdateControl();
}

void UpdateThreshold(const float* noiseEnergy) {
  const float threshold = g_mr.detect.threshold;
  const float k = 1.6666667e-5f * threshold;
  const bool first = g_mr.startupThreshold;
  g_mr.startupThreshold = 0;
  for (int lane = 0; lane < NSP_LANES; ++lane) {
    NspTrigger& t = g_mr.trigger[lane];
    const double noise = noiseEnergy[lane];
    if (!std::isfinite(noise)) continue;  // a sample that was not a number says nothing of the noise
    t.base = first ? float(noise * (8.0 * k)) : float(0.875 * t.base + noise * k);
    t.tolerance = g_mr.detect.multiplier / threshold * t.base;
    if (t.trough == NSP_NO_TROUGH) t.alpha = t.base;
    if (IsAutomatic(lane))
      nspmem->preview[lane].autoThreshold = int32_t(std::clamp(t.base, -2147483520.0f, 2147483520.0f));
  }
}

float CurrentBaseEnvelopeThreshold(int lane) { return g_mr.trigger[lane].base; }

int CheckTrigger(const float* envelope, int lane, uint32_t* index) {
  NspTrigger& t = g_mr.trigger[lane];
  const float v = envelope[lane];
  int result = 0;
  if (t.state != 0) {
    if (v < t.beta) {
      t.state = 0;
      LoseActiveTrigger();
      FollowTrough(t, v);
      if (t.hold > 0) {
        --t.hold;
        return 0;
      }
      *index = t.stamp;
      if (t.peak > 2 * t.base) t.hold = g_mr.artifReject.refractoryCount / 6;
      result = 1;
    } else if (v > t.peak) {
      t.peak = v;
      t.beta = BetaBelow(t, v);
    }
  } else if (v > t.alpha) {
    if (t.hold > 0) {
      --t.hold;
      return 0;
    }
    t.state = 1;
    t.peak = v;
    t.beta = BetaBelow(t, v);
    GainActiveTrigger();
    t.stamp = *index;
  } else if (v < t.trough) {
    FollowTrough(t, v);
  }
  if (t.hold) --t.hold;
  return result;
}

int CheckTriggerMan(int lane, uint32_t* index) {
  NspTrigger& t = g_mr.trigger[lane];
  const int32_t threshold = nspmem->chan[lane].spkthrlevel;
  const uint32_t first = *index;
  int result = 0;
  for (uint32_t k = 0; k < 6; ++k) {
    if (t.hold > 0) {
      --t.hold;
      continue;
    }
    if (t.state & NSP_MAN_FORCED) {
      LoseActiveTrigger();
    } else if (t.state & NSP_MAN_READY) {
      *index = t.stamp;
      LoseActiveTrigger();
      result = 1;
    }
    t.state &= ~(NSP_MAN_READY | NSP_MAN_FORCED);
    const uint32_t record = (first + k) & NSP_RING_MASK;
    const int32_t s = SpikeValue(record, lane);
    const bool crossed = threshold >= 0 ? s >= threshold : s < threshold;
    if (!crossed) {
      t.state = (t.state & ~(NSP_MAN_CROSSED | NSP_MAN_READY | NSP_MAN_FORCED)) | NSP_MAN_ARMED;
      t.stamp = record;
    } else if (!(t.state & NSP_MAN_CROSSED) && (t.state & NSP_MAN_ARMED)) {
      t.state |= NSP_MAN_CROSSED;
      t.hold = nspmem->sysinfo.spikelen;
      GainActiveTrigger();
      if (!(t.state & NSP_MAN_FORCED)) t.state |= NSP_MAN_READY;
    }
    if (t.hold) --t.hold;
  }
  return result;
}

namespace {

// Sixteen lanes (one cache line of a record's filtered pairs) over the six records: bit k of
// a lane's 32-bit word when its spike value in records[k] crosses its threshold level.
struct SixteenCrossings {
  NspQuadInt bits[4];
};

inline SixteenCrossings CrossSixteen(const NspFiltered* const records[6], const int32_t* thresholds, int lane) {
  // A level of 0 or more is crossed at or above it, a negative one below it: below the level
  // (level > value) flipped for the levels of 0 or more.
  NspQuadInt threshold[4], flip[4];
  SixteenCrossings c{};
#pragma GCC unroll 4
  for (int q = 0; q < 4; ++q) {
    memcpy(&threshold[q], thresholds + lane + 4 * q, sizeof threshold[q]);
    flip[q] = threshold[q] >= 0;
  }
#pragma GCC unroll 6
  for (int k = 0; k < 6; ++k)
#pragma GCC unroll 4
    for (int q = 0; q < 4; ++q) {
      NspQuadInt pairs;  // {continuous, spike} of four lanes: the spike value is the high half
      memcpy(&pairs, records[k] + lane + 4 * q, sizeof pairs);
      const NspQuadInt crossed = (threshold[q] > (pairs >> 16)) ^ flip[q];
      c.bits[q] |= crossed & (1 << k);
    }
  return c;
}

// The six bits of sixteen lanes as sixteen bytes.
inline void StoreCrossings(const SixteenCrossings& c, uint8_t* into) {
#if defined(__SSE2__)
  const __m128i low = _mm_packs_epi32(__m128i(c.bits[0]), __m128i(c.bits[1]));
  const __m128i high = _mm_packs_epi32(__m128i(c.bits[2]), __m128i(c.bits[3]));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(into), _mm_packus_epi16(low, high));
#else
  for (int lane = 0; lane < 16; ++lane) into[lane] = uint8_t(c.bits[lane / 4][lane % 4]);
#endif
}

}  // namespace

void ManualCrossings(uint32_t index, const int32_t thresholds[NSP_LANES], uint8_t crossings[NSP_LANES]) {
  constexpr int kLineLanes = 64 / sizeof(NspFiltered);
  static_assert(NSP_LANES % kLineLanes == 0);
  const NspFiltered* records[6];
  const char* next[6];  // the next tick's records: each line is asked for while this one is read
  for (int k = 0; k < 6; ++k) {
    records[k] = nspmem->records[(index + uint32_t(k)) & NSP_RING_MASK].filtered;
    next[k] = reinterpret_cast<const char*>(nspmem->records[(index + uint32_t(k) + 6) & NSP_RING_MASK].filtered);
  }
  for (int lane = 0; lane < NSP_LANES; lane += kLineLanes) {
    for (int k = 0; k < 6; ++k) __builtin_prefetch(next[k] + lane * sizeof(NspFiltered));
    StoreCrossings(CrossSixteen(records, thresholds, lane), crossings + lane);
  }
}

int AlignSpike(uint32_t row, int lane, bool invert) {
  float a[kWindow];
  for (int k = 0; k < kWindow; ++k) {
    const float v = High(row - kWindowLead + k, lane);
    a[k] = invert ? -v : v;
  }
  const int p = FindLobe(a);
  if (p < 3 || p > 20) return p - 19;
  float best = FLT_MIN;
  int bestAt = p;
  for (int j = p + 2; j >= p - 2; --j) {
    const float sum = a[j - 1] + a[j] + a[j + 1];
    if (sum > best) {
      best = sum;
      bestAt = j;
    }
  }
  return bestAt - 19;
}

int ComputeFeatureSpace(uint32_t row, int lane, float* x, float* y) {
  float sx = 0, sy = 0;
  for (int k = 0; k < kTemplate; ++k) {
    const uint32_t r = (row + k) % NSP_SPLIT_ROWS;
    sx += g_vfSplitRate2High[r][lane] * fKernelHigh[k];
    sy += g_vfSplitRate2Low[r][lane] * fKernelLow[k];
  }
  *x = sx / 5.0f;
  *y = sy / 5.0f;
  return 0;
}

int ComputePCASpace(uint32_t index, int lane, float* x, float* y, float* z) {
  float sx = 0, sy = 0, sz = 0;
  const int length = ClampedSpikeLength();
  const float (*basis)[NSP_PCA_SAMPLES] = nspmem->pca.eigenvectors[lane];
  for (int k = 0; k < length; ++k) {
    const float v = SpikeValue(index + k, lane);
    sx += v * basis[k][0];
    sy += v * basis[k][1];
    sz += v * basis[k][2];
  }
  *x = sx;
  *y = sy;
  *z = sz;
  return 0;
}

int ComputeNTrodeSpace(uint32_t index, int lane, float* x, float* y, float* z) {
  int32_t largest = -32768, smallest = 32767;
  const int length = ClampedSpikeLength();
  for (int k = 0; k < length; ++k) {
    const int32_t v = SpikeValue(index + k, lane);
    largest = std::max(largest, v);
    smallest = std::min(smallest, v);
  }
  *x = float(largest);
  *y = float(smallest);
  *z = 0;
  return 0;
}

// A threshold must be a positive number (the tolerance divides by it) and the multiplier a
// number; a packet without them leaves the settings in force and is answered with them.
void ProcessPktSSDetect(const qzPKT_HEADER* request) {
  const auto* detect = reinterpret_cast<const qzPKT_SS_DETECT*>(request);
  if (!(detect->threshold > 0) || !std::isfinite(detect->threshold) || !std::isfinite(detect->multiplier)) {
    ++g_nRefusedRequests;
    lprintf(false, "Detection threshold %g and multiplier %g refused, kept\n", double(detect->threshold),
            double(detect->multiplier));
    QueueTesPkt(&g_mr.detect.header);
    return;
  }
  StoreAndReport(&g_mr.detect, request, qzTYPE_SS_DETECT_REPORT);
}

void ProcessPktSSArtifReject(const qzPKT_HEADER* request) {
  StoreAndReport(&g_mr.artifReject, request, qzTYPE_SS_ARTIF_REJECT_REPORT);
}

void mr_ReplyConfigAll() {
  QueueTesPkt(&g_mr.detect.header);
  QueueTesPkt(&g_mr.artifReject.header);
}
