// The analog-input chain: once per 30 kHz sample, all 272 lanes quad by quad, from the
// raw words of a sample record to its filtered pairs and the 15 kHz split rows.

#include "tavrelserver/core/nspAinpProc.h"

#include "tavrelserver/core/nspAinpInternal.h"
#include "tavrelserver/core/nspDefaults.h"
#include "tavrelserver/core/nspLog.h"
#include "tavrelserver/core/nspMultiRates.h"
#include "tavrelserver/core/nspParams.h"
#include "tavrelserver/core/nspServer.h"
#include "tavrelserver/core/nspSpikeProc.h"
#include "tavrelserver/core/nspTransport.h"
#include "tavrelserver/host/nspHost.h"

#include <algorithm>
#include <cstring>

alignas(64) NspDetection m_asSpikes[NSP_RING_RECORDS][NSP_LANES];
NspFlaggedGroups m_asFlaggedGroups[NSP_RING_RECORDS];
alignas(16) float g_vfSplitRate2High[NSP_SPLIT_ROWS][NSP_LANES];
alignas(16) float g_vfSplitRate2Low[NSP_SPLIT_ROWS][NSP_LANES];
NspAinpState g_ainp;

namespace {

constexpr int kRawGroup = 6;
constexpr uint32_t kStageContinuous = qzAINPOPT_REFELEC_CONT;  // referenced before the continuous filter
constexpr uint32_t kStageSpike = qzAINPOPT_REFELEC_SPIKE;      // referenced before the spike filter only

// A Butterworth high pass (unit gain at Nyquist) and low pass (unit gain at DC) at 1 kHz
// for 15 kHz, sharing one denominator.
constexpr float kSplit[5] = {-1.4189826f, 0.55326986f, -2.0f, 0.74306315f, 0.03357181f};

// DC estimate: a first-order low pass with a time constant of about 5.3 s.
constexpr double kDcKeep = 0.9999937;
constexpr double kDcTake = 6.33e-6;

// Lanes referenced to another lane in this sample, from the channel records.
struct Referenced {
  uint16_t lane;
  uint16_t refLane;
  uint32_t stage;
};
Referenced m_referenced[NSP_LANES];
int m_referencedCount = 0;

// The raw words of the 272 lanes in lane order: front-end channels from their blocks, the
// analog inputs' own words from g_nFirstChanIndexAinp on, 32768 (zero) where no channel is.
void GatherRawWords(const NspSampleRecord& record, uint16_t* words) {
  for (int block = 0; block < NSP_FE_BLOCKS; ++block)
    memcpy(words + 32 * block, record.frontEnd[block].chan, sizeof record.frontEnd[block].chan);
  for (int lane = NSP_FE_LANES; lane < NSP_LANES; ++lane) words[lane] = 0x8000;
  const int first = g_nFirstChanIndexAinp;
  for (int k = 0; k < NSP_AINP_CHANS; ++k)
    if (first + k >= 0 && first + k < NSP_LANES) words[first + k] = record.ainp[k];
}

// 32768 - raw, then the DC estimate follows and is taken away where on.
void ConvertAndRemoveDc(const NspSampleRecord& record) {
  alignas(16) uint16_t words[NSP_LANES];
  GatherRawWords(record, words);
  NspAinpState& a = g_ainp;
  const NspQuadDouble keep = {kDcKeep, kDcKeep, kDcKeep, kDcKeep};
  const NspQuadDouble take = {kDcTake, kDcTake, kDcTake, kDcTake};
  for (int q = 0; q < NSP_QUADS; ++q) {
    const uint16_t* raw = words + 4 * q;
    const NspQuad v = QuadSplat(32768.0f) - NspQuad{float(raw[0]), float(raw[1]), float(raw[2]), float(raw[3])};
    const NspQuadDouble wide = __builtin_convertvector(v, NspQuadDouble);
    const NspQuadDouble dc = keep * a.m_avdDcOffset[q] + take * wide;
    a.m_avdDcOffset[q] = dc;
    a.m_asWorking.signal[q] = __builtin_convertvector(wide - dc * a.m_avdDcControl[q], NspQuad);
  }
}

// The working values into the continuous fields, and the raw sample group.
void MakeRawInts(NspSampleRecord* record) {
  const NspAinpState& a = g_ainp;
  int16_t* pairs = &record->filtered[0].cont;
  for (int q = 0; q < NSP_QUADS; ++q) QuadStorePairs(pairs + 8 * q, a.m_asWorking.signal[q], QuadSplat(0.0f));
  const NspGroupList& list = nspmem->groupList[kRawGroup - 1];
  const uint32_t count = std::min<uint32_t>(list.length, qzMAX_GROUP_CHANS);
  if (count == 0) return;
  qzPKT_GROUP packet;
  packet.header = qzPKT_HEADER{};
  packet.header.chid = qzCHID_GROUP;
  packet.header.type = kRawGroup;
  packet.header.dlen = uint16_t((count + 1) / 2);
  for (uint32_t k = 0; k < count; ++k) {
    const uint16_t chan = list.chan[k];
    packet.data[k] = (chan >= 1 && chan <= NSP_LANES) ? record->filtered[chan - 1].cont : 0;
  }
  if (count % 2) packet.data[count] = 0;
  QueueTesPkt(&packet.header);
}

// The plug-ins get the raw inputs (512 front-end values, then 32 analog-input values;
// those the instrument lacks are 0) and the digital input.
void DoExtRawInput(const NspSampleRecord* record) {
  int16_t raw[PLUGIN_RAW_VALUES] = {};
  for (int lane = 0; lane < NSP_FE_LANES && lane < g_nFirstChanIndexAinp; ++lane) raw[lane] = record->filtered[lane].cont;
  for (int k = 0; k < NSP_AINP_CHANS; ++k) {
    const int lane = g_nFirstChanIndexAinp + k;
    if (lane >= 0 && lane < NSP_LANES) raw[512 + k] = record->filtered[lane].cont;
  }
  PluginProcessAinp(raw);
  PluginProcessDinp(record->dinp);
}

// Which lanes are referenced in which stage, read from the channel records once per
// sample. A reference outside 1..272 counts as no referencing.
void FindReferencedLanes() {
  m_referencedCount = 0;
  for (int lane = 0; lane < NSP_LANES; ++lane) {
    const qzPKT_CHANINFO& chan = nspmem->chan[lane];
    const uint32_t stage = chan.ainpopts & (kStageContinuous | kStageSpike);
    if (stage != kStageContinuous && stage != kStageSpike) continue;  // neither, or both bits
    if (chan.refelecchan < 1 || chan.refelecchan > uint32_t(NSP_LANES)) continue;
    m_referenced[m_referencedCount++] = Referenced{uint16_t(lane), uint16_t(chan.refelecchan - 1), stage};
  }
}

// Every lane of the stage takes away its reference lane's value as it was
// before the step (so lanes referenced to each other both use unreferenced values).
void DoPerChannelRefElecFilt(uint32_t stage) {
  alignas(16) NspQuad reference[NSP_QUADS] = {};
  bool any = false;
  NspQuad* signal = g_ainp.m_asWorking.signal;
  for (int k = 0; k < m_referencedCount; ++k) {
    const Referenced& r = m_referenced[k];
    if (r.stage != stage) continue;
    QuadLane(reference, r.lane) = QuadLane(signal, r.refLane);
    any = true;
  }
  if (!any) return;
  for (int q = 0; q < NSP_QUADS; ++q) signal[q] = RefElecCancelQuad(signal[q], reference[q]);
}

// The canceller of its mode, every lane against the two reference lanes.
void AdaptiveCancel(uint32_t mode) {
  NspAdaptFilter& adapt = nspmem->adapt;
  if (adapt.mode != mode) return;
  if (adapt.refLane[0] >= uint32_t(NSP_LANES) || adapt.refLane[1] >= uint32_t(NSP_LANES)) return;
  NspQuad* signal = g_ainp.m_asWorking.signal;
  const float ref1 = QuadLane(signal, int(adapt.refLane[0]));
  const float ref2 = QuadLane(signal, int(adapt.refLane[1]));
  auto* weights = reinterpret_cast<NspQuad(*)[2]>(adapt.weights);
  for (int q = 0; q < NSP_QUADS; ++q) AdaptiveCancelQuad(weights[q], signal[q], adapt.learningRate, ref1, ref2);
}

// The continuous filter's output, the working value unchanged.
void ContinuousFilter() {
  NspAinpState& a = g_ainp;
  for (int q = 0; q < NSP_QUADS; ++q)
    a.m_vfLfpTemp[q] = QuadFilterStep(a.m_avfFltSMP[q], a.m_asWorking.signal[q]);
}

// The spike filter's output replaces the working value.
void SpikeFilter() {
  NspAinpState& a = g_ainp;
  for (int q = 0; q < NSP_QUADS; ++q)
    a.m_asWorking.signal[q] = QuadFilterStep(a.m_avfFltSPK[q], a.m_asWorking.signal[q]);
}

}  // namespace

void NspRaiseDetection(uint32_t index, int lane, NspDetection detection) {
  index &= NSP_RING_MASK;
  detection.flag = 1;
  m_asSpikes[index][lane] = detection;
  m_asFlaggedGroups[index].Set(lane / NSP_DETECTION_GROUP);
}

void ClearDetectionFlags(uint32_t index) {
  index &= NSP_RING_MASK;
  m_asFlaggedGroups[index].ForEach([index](int group) {
    for (int k = 0; k < NSP_DETECTION_GROUP; ++k) m_asSpikes[index][group * NSP_DETECTION_GROUP + k].flag = 0;
  });
  m_asFlaggedGroups[index] = NspFlaggedGroups{};
}

namespace {

// Into the record: continuous and spike values, rounded and saturated.
void StoreFilteredPairs(NspSampleRecord* record) {
  const NspAinpState& a = g_ainp;
  int16_t* pairs = &record->filtered[0].cont;
  for (int q = 0; q < NSP_QUADS; ++q) QuadStorePairs(pairs + 8 * q, a.m_vfLfpTemp[q], a.m_asWorking.signal[q]);
  memset(&record->filtered[NSP_LANES], 0, sizeof record->filtered - NSP_LANES * sizeof record->filtered[0]);
}

// On even indices: the 1 kHz split into the 15 kHz row (index / 2).
void SplitHighLow(uint32_t row) {
  NspAinpState& a = g_ainp;
  auto* high = reinterpret_cast<NspQuad*>(g_vfSplitRate2High[row]);
  auto* low = reinterpret_cast<NspQuad*>(g_vfSplitRate2Low[row]);
  for (int q = 0; q < NSP_QUADS; ++q) {
    QuadFilterIntoHiLow(a.m_asWorking.signal[q], a.m_asWorking.low[q], a.m_isFltHiLow1000, a.m_isSplitState[q]);
    high[q] = a.m_asWorking.signal[q];
    low[q] = a.m_asWorking.low[q];
  }
}

void ClearFilterState(NspQuadFilter& f) {
  f.s1 = f.s2 = f.t1 = f.t2 = NspQuadDouble{0, 0, 0, 0};
}

// Filter 0 passes the signal (no sections, gain 1); filter k takes row k of the table.
void LoadFilter(NspQuadFilter* bank, int lane, uint32_t filter) {
  if (lane < 0 || lane >= NSP_LANES) return;
  if (filter > uint32_t(NSP_FILTERS)) {
    lprintf(false, "Channel %d: filter %u does not exist, kept\n", lane + 1, filter);
    return;
  }
  float values[9] = {0, 0, 0, 0, 0, 0, 0, 0, 1.0f};
  if (filter != 0) memcpy(values, nspmem->filterCoefs[filter - 1], sizeof values);
  NspQuadFilter& f = bank[lane / 4];
  NspQuadDouble* targets[9] = {&f.a1, &f.a2, &f.b1, &f.b2, &f.a1b, &f.a2b, &f.b1b, &f.b2b, &f.gain};
  for (int k = 0; k < 9; ++k) QuadLane(targets[k], lane % 4) = values[k];
}

}  // namespace

void NspRefusedValue(const char* format, double value) {
  ++g_nRefusedRequests;
  lprintf(false, format, value);
}

void InitAinpProcFunc() {
  NspAinpState& a = g_ainp;
  InitMultiRates();
  for (int q = 0; q < NSP_QUADS; ++q) {
    ClearFilterState(a.m_avfFltSMP[q]);
    ClearFilterState(a.m_avfFltSPK[q]);
    a.m_isSplitState[q] = NspSplitState{};
  }
  // A fresh program's detection records are still the zeros of its start: they are only
  // mapped in, so the filter stage's first pass over the ring never waits for a page.
  if (NspStartingFresh())
    NspMapIn(m_asSpikes, sizeof m_asSpikes);
  else
    memset(static_cast<void*>(m_asSpikes), 0, sizeof m_asSpikes);
  memset(m_asFlaggedGroups, 0, sizeof m_asFlaggedGroups);
  InitSpikeProc();
  a.m_isFltHiLow1000 = NspSplitCoefs{QuadSplat(kSplit[0]), QuadSplat(kSplit[1]), QuadSplat(kSplit[2]),
                                     QuadSplat(kSplit[3]), QuadSplat(kSplit[4])};
}

void NspAinpColdStart() {
  g_ainp = NspAinpState{};
  m_referencedCount = 0;
  memset(g_vfSplitRate2High, 0, sizeof g_vfSplitRate2High);
  memset(g_vfSplitRate2Low, 0, sizeof g_vfSplitRate2Low);
  InitAinpProcFunc();
}

void ProcessAinpSignals(NspSampleRecord* record, float* lncRow, uint32_t filterIndex) {
  filterIndex &= NSP_RING_MASK;
  ClearDetectionFlags(filterIndex);
  if (g_params.deviceType != NSP_DEVICE_HALVIX && !TavrelHasNsx()) {
    memset(record->filtered, 0, sizeof record->filtered);  // no continuous data: nothing to filter
    return;
  }
  ConvertAndRemoveDc(*record);
  MakeRawInts(record);
  DoExtRawInput(record);
  FindReferencedLanes();
  DoPerChannelRefElecFilt(kStageContinuous);
  AdaptiveCancel(1);
  NspCancelLineNoise(lncRow);
  ContinuousFilter();
  DoPerChannelRefElecFilt(kStageSpike);
  AdaptiveCancel(2);
  SpikeFilter();
  StoreFilteredPairs(record);
  if (filterIndex % 2 == 0) SplitHighLow(filterIndex / 2);
}

void SetAinpSmpFilter(int lane, uint32_t filter) { LoadFilter(g_ainp.m_avfFltSMP, lane, filter); }
void SetAinpSpkFilter(int lane, uint32_t filter) { LoadFilter(g_ainp.m_avfFltSPK, lane, filter); }

void SetAinpOffsetProc(int lane, bool on) {
  if (lane < 0 || lane >= NSP_LANES) return;
  double& control = QuadLane(g_ainp.m_avdDcControl, lane);
  const double wanted = on ? 1.0 : 0.0;
  if (control == wanted) return;
  control = wanted;
  QuadLane(g_ainp.m_avdDcOffset, lane) = 0.0;
}

// 0xA5: the mode is always taken (a new mode starts from zero weights), a learning rate
// only from 0 up to the limit, reference channels only in 1..272.
void DoPktAdaptFilt(const qzPKT_HEADER* request) {
  const auto* set = reinterpret_cast<const qzPKT_ADAPTFILTINFO*>(request);
  NspAdaptFilter& adapt = nspmem->adapt;
  if (set->mode != adapt.mode) memset(adapt.weights, 0, sizeof adapt.weights);
  adapt.mode = set->mode;
  const float rate = set->learningRate;
  if (rate >= 0.0f && rate < NSP_ADAPT_RATE_LIMIT) adapt.learningRate = rate;
  else NspRefusedValue("Adaptive filter: learning rate %g refused, kept\n", double(rate));
  for (int k = 0; k < 2; ++k) {
    const uint32_t chan = set->refchan[k];
    if (chan >= 1 && chan <= uint32_t(NSP_LANES)) adapt.refLane[k] = chan - 1;
    else NspRefusedValue("Adaptive filter: reference channel %g refused, kept\n", double(chan));
  }
  qzPKT_ADAPTFILTINFO report;
  FillPktAdaptFilt(&report);
  QueueTesPkt(&report.header);
}

void FillPktAdaptFilt(qzPKT_ADAPTFILTINFO* report) {
  *report = qzPKT_ADAPTFILTINFO{};
  report->header.chid = qzCHID_CONFIG;
  report->header.type = qzTYPE_ADAPTFILTINFO_REPORT;
  report->header.dlen = 5;
  report->mode = nspmem->adapt.mode;
  report->learningRate = nspmem->adapt.learningRate;
  report->refchan[0] = nspmem->adapt.refLane[0] + 1;
  report->refchan[1] = nspmem->adapt.refLane[1] + 1;
}

// 0xA6: kept whole and reported as kept; the chain references per channel instead. The
// record never claims more than its own three words.
void ProcessPktRefElecFilt(const qzPKT_HEADER* request) {
  qzPKT_REFELECFILTINFO& record = nspmem->refElec;
  memcpy(&record, request, sizeof record);
  record.header.type = qzReportType(request->type);
  record.header.dlen = (sizeof record - qzPKT_HEADER_SIZE) / 4;
  QueueTesPkt(&record.header);
}
