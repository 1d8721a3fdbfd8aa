#pragma once
// What the modules of the analog-input chain share: its state, quad by quad, and the
// per-quad steps. Tests and the benchmark read the state through this header too.

#include "tavrelserver/core/nspAinpProc.h"
#include "tavrelserver/core/nspImage.h"
#include "tavrelserver/core/nspQuad.h"

#include <cstdint>

constexpr int NSP_LNC_TABLE = 601;  // one line period of the phase reference at 50 Hz, and one more
constexpr float NSP_LNC_MIN_HZ = 50.0f;
constexpr float NSP_LNC_MAX_HZ = 70.0f;
constexpr float NSP_ADAPT_RATE_LIMIT = 9.1e-10f;  // learning rates from 0 up to (not including) this

// Two second-order sections in direct form II (b0 = a0 = 1), then the gain. The sections run
// in double precision: in single precision a low corner (the 10 Hz high pass) leaves the
// output several counts off, its internal state being many thousand times the signal.
struct NspQuadFilter {
  NspQuadDouble a1, a2, b1, b2;      // section 1
  NspQuadDouble a1b, a2b, b1b, b2b;  // section 2
  NspQuadDouble s1, s2, t1, t2;      // state of sections 1 and 2
  NspQuadDouble gain;
};
static_assert(sizeof(NspQuadFilter) == 13 * 32);

// The 1 kHz high/low split at 15 kHz.
struct NspSplitCoefs {
  NspQuad c0, c1, c2, c3, c4;
};
struct NspSplitState {
  NspQuad w1, w2;
};

// The phase tracker of the line-noise canceller. Phase is counted in 1/30000 of a line
// period; a sample advances it by the line frequency.
struct NspLncTracker {
  double fOffset = 7500.0;
  double fPllPhi = 0.0, fPrevPllPhi = 0.0, fPrevPrevPllPhi = 0.0;
  double fPllErr = 0.0, fPrevPllErr = 0.0;
  double fPhiEst = 0.0, fPrevPhiErr = 0.0;
  double fPrevX[2] = {}, fPrevY[2] = {};
  float fPrevLnDF = 0.0f;
  int32_t nFiltTime = 0;
  int32_t n = 0;         // sample within the line period
  uint32_t nLncIdx = 0;  // soft-template row
};

struct NspAinpState {
  struct {
    NspQuad signal[NSP_QUADS];  // the working value of each lane, changed in place by every step
    NspQuad low[NSP_QUADS];     // the low band of the split on even samples
  } m_asWorking;
  // Running DC estimate per lane. Kept in double precision: a single-precision estimate
  // with this time constant stops moving up to hundreds of counts short of a large offset.
  NspQuadDouble m_avdDcOffset[NSP_QUADS];
  NspQuadDouble m_avdDcControl[NSP_QUADS];  // 1.0 where DC removal is on
  NspQuadFilter m_avfFltSMP[NSP_QUADS];     // continuous filter
  NspQuadFilter m_avfFltSPK[NSP_QUADS];     // spike filter
  NspQuad m_vfLfpTemp[NSP_QUADS];           // continuous-filter output of the sample
  NspSplitCoefs m_isFltHiLow1000;
  NspSplitState m_isSplitState[NSP_QUADS];

  float fLN = 0.0f;       // line frequency in Hz; 0 until first set
  int32_t fsOverfLN = 500;  // samples per line period
  float fCosLncQuant[NSP_LNC_TABLE] = {};
  uint32_t nLncRefChan = 0;  // lane of the line-noise reference channel
  float fLnDF = 0.0f;        // line-frequency correction of the tracker, phase units per sample
  NspLncTracker tracker;
  NspQuad m_avfLncAdaptRate[NSP_QUADS];  // template memory factor: 0 follows at once, 1 holds
  NspQuad m_avfLncSoftControl[NSP_QUADS];
  NspQuad m_avfLncHardControl[NSP_QUADS];
};

extern NspAinpState g_ainp;

// Everything of the chain back to its values at program start (tests and benchmark).
void NspAinpColdStart();

// Line-noise cancellation of one sample: soft template with its tracker, then the hard
// template `hardRow` when any lane is in hard mode.
void NspCancelLineNoise(float* hardRow);
bool NspLineFrequencyUsable(double hz);

// Lane `lane` of a quad array.
inline float& QuadLane(NspQuad* quads, int lane) { return reinterpret_cast<float*>(quads)[lane]; }
inline double& QuadLane(NspQuadDouble* quads, int lane) { return reinterpret_cast<double*>(quads)[lane]; }

// A value from the network the chain does not take: counted with the refused requests and logged.
void NspRefusedValue(const char* format, double value);

// Beyond these, a value is no signal but the sign of an unstable filter or a diverging
// canceller: its lane starts again. The filters' limit only keeps the float arithmetic
// behind them finite (a filter of high gain may well saturate the 16-bit values); the
// canceller's is sixteen times the 16-bit range, which it leaves within a sample or two
// once it diverges.
constexpr double NSP_FILTER_OUTPUT_LIMIT = 1e30;
constexpr float NSP_ADAPT_OUTPUT_LIMIT = 1048576.0f;

// One sample through a lane's two sections and gain, in this order. A lane whose output is
// not finite or beyond the limit starts again from a cleared state and gives 0: unstable
// coefficients never leave infinities or NaN in a filter for good.
inline NspQuad QuadFilterStep(NspQuadFilter& f, NspQuad input) {
  const NspQuadDouble x = __builtin_convertvector(input, NspQuadDouble);
  const NspQuadDouble w = x - f.a1 * f.s1 - f.a2 * f.s2;
  const NspQuadDouble y1 = f.b2 * f.s2 + w + f.b1 * f.s1;
  f.s2 = f.s1;
  f.s1 = w;
  const NspQuadDouble u = y1 - f.a1b * f.t1 - f.a2b * f.t2;
  NspQuadDouble y = (f.b2b * f.t2 + u + f.b1b * f.t1) * f.gain;
  f.t2 = f.t1;
  f.t1 = u;
  const NspQuadDouble limit = {NSP_FILTER_OUTPUT_LIMIT, NSP_FILTER_OUTPUT_LIMIT, NSP_FILTER_OUTPUT_LIMIT,
                               NSP_FILTER_OUTPUT_LIMIT};
  const auto usable = (y <= limit) & (y >= -limit);  // false for NaN
  if (__builtin_expect(!QuadAllSet(usable), 0)) {
    const NspQuadDouble zero = {0, 0, 0, 0};
    f.s1 = usable ? f.s1 : zero;
    f.s2 = usable ? f.s2 : zero;
    f.t1 = usable ? f.t1 : zero;
    f.t2 = usable ? f.t2 : zero;
    y = usable ? y : zero;
  }
  return __builtin_convertvector(y, NspQuad);
}

inline NspQuad RefElecCancelQuad(NspQuad signal, NspQuad reference) { return signal - reference; }

// One LMS step against the two reference values. A lane whose output leaves the limit or
// whose weights stop being finite keeps its input for this sample and starts again from
// zero weights.
inline void AdaptiveCancelQuad(NspQuad weights[2], NspQuad& x, float rate, float ref1, float ref2) {
  const NspQuad r1 = QuadSplat(ref1), r2 = QuadSplat(ref2), mu = QuadSplat(rate);
  const NspQuad e = x - weights[0] * r1 - weights[1] * r2;
  const NspQuad w1 = weights[0] + (e * mu) * r1;
  const NspQuad w2 = weights[1] + (e * mu) * r2;
  const NspQuadInt bad = QuadOutside(e, NSP_ADAPT_OUTPUT_LIMIT) | QuadNonFinite(w1) | QuadNonFinite(w2);
  if (QuadAny(bad)) {
    const NspQuad zero = QuadSplat(0.0f);
    x = QuadSelect(bad, x, e);
    weights[0] = QuadSelect(bad, zero, w1);
    weights[1] = QuadSelect(bad, zero, w2);
    return;
  }
  x = e;
  weights[0] = w1;
  weights[1] = w2;
}

// One 15 kHz step of the split: the high band into `signal`, the low band into `low`.
inline void QuadFilterIntoHiLow(NspQuad& signal, NspQuad& low, const NspSplitCoefs& c, NspSplitState& s) {
  const NspQuad w0 = signal - (c.c0 * s.w1 + c.c1 * s.w2);
  const NspQuad high = (w0 + s.w2 + c.c2 * s.w1) * c.c3;
  low = (w0 + s.w2 - c.c2 * s.w1) * c.c4;
  signal = high;
  s.w2 = s.w1;
  s.w1 = w0;
}

// Template step of one quad: the template row follows the signal with the lanes' memory
// factors and is taken away where the control is 1.
inline void QuadCancelTemplate(NspQuad& signal, NspQuad& row, NspQuad rate, NspQuad control) {
  const NspQuad estimate = (QuadSplat(1.0f) - rate) * signal + rate * row;
  row = estimate;
  signal = signal - estimate * control;
}
