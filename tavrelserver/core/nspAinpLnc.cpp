// Line-noise cancellation of the analog-input chain: a soft template per lane whose rows
// follow a phase tracker locked to the reference channel, a hard template whose rows follow
// the loop's line-noise phase index, the per-lane controls, the preview and the 0xA8 packet.

#include "tavrelserver/core/nspAinpInternal.h"
#include "tavrelserver/core/nspImage.h"
#include "tavrelserver/core/nspServerInternal.h"
#include "tavrelserver/core/nspTransport.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr double kPeriodUnits = 30000.0;  // phase units of one line period
constexpr double kStartOffset = 7500.0;
constexpr int kPreviewValues = 300;

// Detector low pass (unit gain at DC, corner near 2.7 Hz) and loop filter of the tracker.
constexpr double kDetectorTake = 0.000279174785324;
constexpr double kDetectorKeep = 0.999441650429352;
constexpr int32_t kEstimatePeriod = 1800;  // samples between two phase estimates
constexpr double kLoopGain = 0.0002445467568529726;
constexpr double kLoopZero = 0.9999245339974342;
constexpr double kDriftKeep = 0.99999367;
constexpr double kDriftTake = 6.33e-6;
constexpr float kDriftLimit = 3.0f;

// A phase of 18750 or more comes down by whole periods below 15000; one below -18750 goes
// up by whole periods to -15000 or more. `moved` tells the direction (-1 down, +1 up).
double WrapPhase(double phase, int* moved) {
  *moved = 0;
  if (phase >= 18750.0) {
    *moved = -1;
    return phase - kPeriodUnits * (std::floor((phase - 15000.0) / kPeriodUnits) + 1.0);
  }
  if (phase < -18750.0) {
    *moved = 1;
    return phase + kPeriodUnits * std::ceil((-15000.0 - phase) / kPeriodUnits);
  }
  return phase;
}

// A companion value follows a wrap by whole periods in the same direction until it lies in
// [-15000, 15000).
double FollowWrap(double value, int moved) {
  if (moved < 0 && value >= 15000.0) return value - kPeriodUnits * (std::floor((value - 15000.0) / kPeriodUnits) + 1.0);
  if (moved > 0 && value < -15000.0) return value + kPeriodUnits * std::ceil((-15000.0 - value) / kPeriodUnits);
  return value;
}

bool TrackerFinite(const NspLncTracker& k) {
  const double sum = k.fOffset + k.fPllPhi + k.fPrevPllPhi + k.fPrevPrevPllPhi + k.fPllErr + k.fPrevPllErr +
                     k.fPhiEst + k.fPrevPhiErr + k.fPrevX[0] + k.fPrevX[1] + k.fPrevY[0] + k.fPrevY[1] + k.fPrevLnDF;
  return std::isfinite(sum);
}

// The soft-template row of this sample. When a line period is complete the rows
// after the current one take its values and row 0 starts the next period.
NspQuad* SoftTemplateRow() {
  NspAinpState& a = g_ainp;
  NspLncTracker& k = a.tracker;
  const double s = k.fOffset + k.fPllPhi;
  const double nearest = std::trunc(s / kPeriodUnits) * kPeriodUnits;
  if (k.nLncIdx >= 256 && 2.0 * a.fLN > std::fabs(s - nearest)) {
    for (uint32_t row = k.nLncIdx + 1; row < uint32_t(NSP_LNC_ROWS); ++row)
      memcpy(nspmem->lncSoft[row], nspmem->lncSoft[k.nLncIdx], sizeof nspmem->lncSoft[row]);
    k.nLncIdx = 0;
  } else {
    ++k.nLncIdx;
  }
  return reinterpret_cast<NspQuad*>(nspmem->lncSoft[k.nLncIdx % NSP_LNC_ROWS]);
}

// The phase reference at the tracker's phase times the reference channel's value.
double PhaseDetector(float reference) {
  const NspAinpState& a = g_ainp;
  const NspLncTracker& k = a.tracker;
  if (!(a.fLN > 0.0f) || !std::isfinite(reference)) return 0.0;
  const float t = float((k.fPllPhi + kPeriodUnits) / a.fLN);
  if (!(t >= 0.0f && t < 1.0e6f)) return 0.0;  // the phase is kept near one period: never out here
  const int whole = int(std::floor(t));
  const int idx = (whole + k.n) % a.fsOverfLN;
  const float* table = a.fCosLncQuant;
  const float c = table[idx] + (table[idx + 1] - table[idx]) * (t - float(whole));
  return double(c) * double(reference);
}

// One sample of the phase tracker with the reference channel's value.
void TrackLinePhase(float reference) {
  NspAinpState& a = g_ainp;
  NspLncTracker& k = a.tracker;
  const double xd = PhaseDetector(reference);
  const double y = kDetectorTake * (xd + k.fPrevX[0]) + kDetectorKeep * k.fPrevY[0];
  k.fPrevX[1] = k.fPrevX[0];
  k.fPrevX[0] = xd;
  k.fPrevY[1] = k.fPrevY[0];
  k.fPrevY[0] = y;
  int moved;
  if (k.nFiltTime == kEstimatePeriod - 1) {
    k.nFiltTime = 0;
    const double e = -y;
    k.fPhiEst = WrapPhase(k.fPllPhi + 24.0 * e + 0.2 * (e - k.fPrevPhiErr), &moved);
    k.fPrevPhiErr = e;
  } else {
    ++k.nFiltTime;
    k.fPhiEst += a.fLnDF;
  }
  const double p = kLoopGain * (k.fPllErr - kLoopZero * k.fPrevPllErr) + 2.0 * k.fPrevPllPhi - k.fPrevPrevPllPhi;
  k.fPrevPllErr = k.fPllErr;
  k.fPllPhi = p;
  k.fPllErr = WrapPhase(k.fPhiEst - p, &moved);
  k.fPrevPllErr = FollowWrap(k.fPrevPllErr, moved);
  const float d = NspSaturateToFloat(p - k.fPrevPllPhi);
  k.fPrevLnDF = std::clamp(NspSaturateToFloat(kDriftKeep * k.fPrevLnDF + kDriftTake * d), -kDriftLimit, kDriftLimit);
  a.fLnDF = k.fPrevLnDF;
  k.fPllPhi = WrapPhase(k.fPllPhi, &moved);
  k.fPrevPllPhi = FollowWrap(k.fPrevPllPhi, moved);
  k.fPrevPrevPllPhi = k.fPrevPllPhi;
  k.fPrevPllPhi = k.fPllPhi;
  k.fOffset += a.fLN;
  if (++k.n >= a.fsOverfLN) {  // also when a new frequency shortened the period
    k.n = 0;
    k.fOffset = kStartOffset;
  }
  if (!TrackerFinite(k) || !std::isfinite(a.fLnDF)) {
    k = NspLncTracker{};
    a.fLnDF = 0.0f;
  }
}

void BuildPhaseTable(float hz) {
  NspAinpState& a = g_ainp;
  a.fLN = hz;
  a.fsOverfLN = int32_t(kPeriodUnits / double(hz));
  for (int k = 0; k < NSP_LNC_TABLE; ++k) a.fCosLncQuant[k] = float(std::cos(k * 2.0 * M_PI * hz / kPeriodUnits - M_PI / 2.0));
}

}  // namespace

bool NspLineFrequencyUsable(double hz) { return hz >= NSP_LNC_MIN_HZ && hz <= NSP_LNC_MAX_HZ; }

void initLnc(float hz) {
  if (!NspLineFrequencyUsable(hz)) return NspRefusedValue("Line-noise frequency %g Hz refused, kept\n", double(hz));
  if (hz != g_ainp.fLN) BuildPhaseTable(hz);
}

void NspCancelLineNoise(float* hardRow) {
  NspAinpState& a = g_ainp;
  NspQuad* signal = a.m_asWorking.signal;
  NspQuad* soft = SoftTemplateRow();
  const float reference = a.nLncRefChan < uint32_t(NSP_LANES) ? QuadLane(signal, int(a.nLncRefChan)) : 0.0f;
  for (int q = 0; q < NSP_QUADS; ++q) QuadCancelTemplate(signal[q], soft[q], a.m_avfLncAdaptRate[q], a.m_avfLncSoftControl[q]);
  TrackLinePhase(reference);
  if (nspmem->lncEnabled == 0) return;
  auto* hard = reinterpret_cast<NspQuad*>(hardRow);
  for (int q = 0; q < NSP_QUADS; ++q) QuadCancelTemplate(signal[q], hard[q], a.m_avfLncAdaptRate[q], a.m_avfLncHardControl[q]);
}

// Mode 1 subtracts the hard template, mode 2 the soft one; the rate is the templates' time
// constant in ms (0: follow at once; 1000000 or more, or negative: hold).
void SetAinpLncProc(int lane, uint32_t mode, uint32_t rate) {
  if (lane < 0 || lane >= NSP_LANES) return;
  NspAinpState& a = g_ainp;
  QuadLane(a.m_avfLncHardControl, lane) = mode == 1 ? 1.0f : 0.0f;
  QuadLane(a.m_avfLncSoftControl, lane) = mode == 2 ? 1.0f : 0.0f;
  uint32_t hardLanes = 0;
  for (int k = 0; k < NSP_LANES; ++k) hardLanes += QuadLane(a.m_avfLncHardControl, k) == 1.0f;
  nspmem->lncEnabled = hardLanes;
  float factor = 1.0f;
  if (rate == 0) {
    factor = 0.0f;
  } else if (rate < 1000000) {
    const double periods = double(a.fLN) * 0.001 * rate;  // line periods in one time constant
    factor = periods > 0.0 ? float(std::exp(-1.0 / periods)) : 0.0f;
  }
  QuadLane(a.m_avfLncAdaptRate, lane) = factor;
}

// One line period (at 50 Hz, half rate) of a lane's template, mean removed. Hard mode
// shows the hard template with frequency 0; else the soft one with the tracked frequency.
void SendLNCPreview(int lane) {
  if (lane < 0 || lane >= NSP_LANES) return;
  const NspAinpState& a = g_ainp;
  qzPKT_LNC_PREVIEW preview{};
  preview.header.chid = uint16_t(qzCHID_PREVIEW_BASE + lane + 1);
  preview.header.type = qzTYPE_LNC_PREVIEW_REPORT;
  preview.header.dlen = (sizeof preview - qzPKT_HEADER_SIZE) / 4;
  const bool hard = (nspmem->chan[lane].ainpopts & 1) != 0;
  preview.freq = hard ? 0 : NspTruncateToUint32((a.fLN + a.fLnDF) * 1000.0f);
  const float(*rows)[NSP_LANES] = hard ? nspmem->lncHard : nspmem->lncSoft;
  int32_t sum = 0;
  for (int k = 0; k < kPreviewValues; ++k) {
    preview.wave[k] = NspTruncateToInt16(rows[2 * k][lane]);
    sum += preview.wave[k];
  }
  const int32_t mean = sum / kPreviewValues;
  for (int16_t& value : preview.wave) value = int16_t(std::clamp<int32_t>(value - mean, INT16_MIN, INT16_MAX));
  QueueTesPkt(&preview.header);
}

// 0xA8: a frequency of 50..70 Hz and a reference channel of 1..272 are taken; the report
// carries the values in force and the request's global mode.
void ProcessPktLNC(const qzPKT_HEADER* request) {
  const auto* set = reinterpret_cast<const qzPKT_LNC*>(request);
  if (NspLineFrequencyUsable(set->frequency)) initLnc(float(set->frequency));
  else NspRefusedValue("Line-noise frequency %g Hz refused, kept\n", double(set->frequency));
  if (set->refchan >= 1 && set->refchan <= uint32_t(NSP_LANES)) g_ainp.nLncRefChan = set->refchan - 1;
  else NspRefusedValue("Line-noise reference channel %g refused, kept\n", double(set->refchan));
  qzPKT_LNC report = *set;
  report.header.type = qzReportType(request->type);
  report.header.dlen = (sizeof report - qzPKT_HEADER_SIZE) / 4;
  report.frequency = NspTruncateToUint32(g_ainp.fLN);
  report.refchan = g_ainp.nLncRefChan + 1;
  QueueTesPkt(&report.header);
}

void sendLNCParameters() {
  qzPKT_LNC report{};
  report.header.chid = qzCHID_CONFIG;
  report.header.type = qzTYPE_LNC_REPORT;
  report.header.dlen = (sizeof report - qzPKT_HEADER_SIZE) / 4;
  report.frequency = NspTruncateToUint32(g_ainp.fLN);
  report.refchan = g_ainp.nLncRefChan + 1;
  report.globalMode = 0;
  QueueTesPkt(&report.header);
}
