// Spike extraction: the detection step turns triggers into detection records (lanes on
// their own, n-trodes all members at once), the output step turns detection records into
// spike packets, classified, and hands them to the plug-ins and the outputs.

#include "tavrelserver/core/nspSpikeProc.h"

#include "tavrelserver/core/nspAnalogOut.h"
#include "tavrelserver/core/nspDigitalOut.h"
#include "tavrelserver/core/nspMultiRates.h"
#include "tavrelserver/core/nspPCA.h"
#include "tavrelserver/core/nspParams.h"
#include "tavrelserver/core/nspSort.h"
#include "tavrelserver/core/nspSortUnits.h"
#include "tavrelserver/core/nspTransport.h"
#include "tavrelserver/host/nspHost.h"

#include <algorithm>
#include <cmath>
#include <cstring>

NspSpikeState g_spikes;

namespace {

constexpr uint32_t kTwoTemplateSpace = 0xF000;
constexpr uint32_t kPcaSpace = 0x1E0000;
constexpr float kLargeSpike = 3.5f;  // times the base threshold: the sorter's polarity vote
constexpr int kTickSamples = 6;  // samples between two detection ticks
constexpr uint32_t kNoEntry = 0xFFFFFFFF;
constexpr int16_t kNoiseUnit = 255;

// The spike of one trigger: where its window starts, its point in feature space, its unit.
struct Detected {
  uint32_t start;
  float x = 0, y = 0, z = 0;
  int16_t unit = 0;
};

// An n-trode whose member triggered this tick: the start of the member's spike window.
struct NTrodeEntry {
  uint32_t flag;
  uint32_t start;
};

uint32_t SpikeLength() { return std::min<uint32_t>(nspmem->sysinfo.spikelen, qzMAX_SPIKE_LENGTH); }

bool ContinuousData() { return g_params.deviceType == NSP_DEVICE_HALVIX || TavrelHasNsx(); }

uint32_t RingIndex(uint32_t index, int offset) { return (index + uint32_t(offset)) & NSP_RING_MASK; }

// The 15 kHz row of record t, moved by a (at least -19 rows).
uint32_t SplitRow(uint32_t t, int a) { return (t / 2 + NSP_SPLIT_ROWS + uint32_t(a)) % NSP_SPLIT_ROWS; }

// Two-template space: the correlations at the aligned row, a vote of the spike's size for
// the sorter, the unit it assigns. A large spike of an automatic lane is aligned again on
// its trough.
void TwoTemplateSpace(int lane, uint32_t t, int a, Detected* d) {
  ComputeFeatureSpace(SplitRow(t, a), lane, &d->x, &d->y);
  const float value = nspmem->records[RingIndex(d->start, 2)].filtered[lane].spike;
  float vote = std::fabs(value) > kLargeSpike * CurrentBaseEnvelopeThreshold(lane) ? 1.0f : -1.0f;
  d->unit = int16_t(AnalyzeClustersAndSort(d->x, d->y, &vote, lane));
  if (vote > 0 && (nspmem->chan[lane].spkopts & qzSPKOPT_AUTOTHRESHOLD)) {
    const int trough = AlignSpike(t / 2, lane, true);
    d->start = RingIndex(t, 2 * trough);
    ComputeFeatureSpace(SplitRow(t, trough), lane, &d->x, &d->y);
  }
  d->z = 0;
}

// Window start, feature point and unit of a lane's trigger at recorded index t.
Detected Extract(int lane, uint32_t t, bool continuous, int recordedUnit) {
  const uint32_t options = nspmem->chan[lane].spkopts;
  Detected d;
  int a = 0;
  if (!continuous) {
    d.start = t;
    d.unit = int16_t(recordedUnit);
  } else if (options & qzSPKOPT_AUTOTHRESHOLD) {
    a = AlignSpike(t / 2, lane, false);
    d.start = RingIndex(t, 2 * a);
  } else {
    const uint32_t pretrigger = nspmem->sysinfo.spikepre;
    a = -int(pretrigger / 2);
    d.start = RingIndex(t, -int(pretrigger));
  }
  bool featured = false;
  if ((options & kTwoTemplateSpace) && continuous) {
    TwoTemplateSpace(lane, t, a, &d);
    featured = true;
  } else if ((options & kPcaSpace) && nspmem->preview[lane].pcaBasisValid) {
    ComputePCASpace(d.start, lane, &d.x, &d.y, &d.z);
    featured = true;
  }
  if (featured && CheckNoiseBoundary3D(lane, d.x, d.y, d.z)) d.unit = kNoiseUnit;
  return d;
}

// The lane's waveforms go into the PCA batch while its basis is wanted: in manual mode
// until it is computed, in automatic mode unless the batch waits for its computation.
void CollectForBasis(int lane, uint32_t start) {
  const uint32_t state = nspmem->preview[lane].pcaState;
  if (m_pktSSStatistics.waveSampleSize == 0 ? state != 2 : state != 1) addToWCM(start, lane);
}

void WriteDetection(uint32_t start, int lane, const Detected& d) {
  NspRaiseDetection(start, lane, NspDetection{1, d.unit, d.x, d.y, d.z});
}

// Every member of every n-trode that triggered this tick gets a detection record, unless
// the n-trode still holds from its last spike. Only the n-trodes a member fired for are read.
void FireNTrodes(const NTrodeEntry* entries) {
  const int16_t length = int16_t(SpikeLength());
  for (int n = 0; n < NSP_NTRODES; ++n) {
    int16_t& hold = g_spikes.ntrodeHold[n];
    if (hold > 0) hold = int16_t(hold - kTickSamples);
    if (entries[n].flag != 0 || hold > 0) continue;
    const qzPKT_NTRODEINFO& ntrode = nspmem->ntrode[n];
    const int members = std::min<int>(ntrode.site, qzMAX_NTRODE_SITES);
    if (members == 0) continue;
    hold = length;
    const uint32_t start = entries[n].start;
    for (int k = 0; k < members; ++k) {
      const int lane = ntrode.chan[k];
      if (lane >= NSP_LANES) continue;
      Detected d;
      ComputeNTrodeSpace(start, lane, &d.x, &d.y, &d.z);
      WriteDetection(start, lane, d);
    }
  }
}

// A lane's spike: its window, feature point and unit; a member of an n-trode only marks it.
void Found(int lane, uint32_t t, bool continuous, int recordedUnit, uint32_t ntrode, NTrodeEntry* entries) {
  const Detected d = Extract(lane, t, continuous, recordedUnit);
  CollectForBasis(lane, d.start);
  if (ntrode != 0)
    entries[ntrode - 1] = NTrodeEntry{0, d.start};
  else
    WriteDetection(d.start, lane, d);
}

// What the tick needs of each lane's channel record, read once.
struct LaneSettings {
  uint32_t options[NSP_LANES];
  uint32_t ntrode[NSP_LANES];
  alignas(16) int32_t threshold[NSP_LANES];
};

void ReadLaneSettings(LaneSettings* lanes) {
  for (int lane = 0; lane < NSP_LANES; ++lane) {
    const qzPKT_CHANINFO& chan = nspmem->chan[lane];
    lanes->options[lane] = chan.spkopts;
    lanes->ntrode[lane] = chan.spkgroup <= uint32_t(NSP_NTRODES) ? chan.spkgroup : 0;  // as NTrodeOfLane
    lanes->threshold[lane] = chan.spkthrlevel;
  }
}

// Continuous data: automatic lanes on the envelope, manual lanes on the spike values from the
// pretrigger on, whose crossings are found for all lanes side by side first.
void TestContinuousLanes(uint32_t index, NTrodeEntry* entries) {
  LaneSettings lanes;
  ReadLaneSettings(&lanes);
  const uint32_t manualFirst = RingIndex(index, int(nspmem->sysinfo.spikepre));
  uint8_t crossings[NSP_LANES];
  ManualCrossings(manualFirst, lanes.threshold, crossings);
  for (int lane = 0; lane < NSP_LANES; ++lane) {
    const uint32_t options = lanes.options[lane];
    const uint32_t ntrode = lanes.ntrode[lane];
    if (!(options & qzSPKOPT_EXTRACT) && ntrode == 0) continue;
    uint32_t t = index;
    int triggered;
    if (options & qzSPKOPT_AUTOTHRESHOLD) {
      triggered = CheckTriggerQuiet(g_mr.envelope, lane, &t);
    } else {
      t = manualFirst;
      triggered = CheckTriggerManKnown(lane, &t, crossings[lane]);
    }
    if (triggered) Found(lane, t, true, 0, ntrode, entries);
  }
}

// Events played without continuous data: the recorded spikes are the triggers.
void TestRecordedLanes(uint32_t index, NTrodeEntry* entries) {
  for (int lane = 0; lane < NSP_LANES; ++lane) {
    uint32_t t = index;
    int recordedUnit = 0;
    const bool triggered = TavrelNevFindSpikes(lane, index, &recordedUnit, &t);
    const uint32_t ntrode = NTrodeOfLane(lane);
    if (!(nspmem->chan[lane].spkopts & qzSPKOPT_EXTRACT) && ntrode == 0) continue;
    if (triggered) Found(lane, t, false, recordedUnit, ntrode, entries);
  }
}

// The 5 kHz tick: every lane's trigger test, its spike's detection record, the n-trodes.
void DetectionTick(uint32_t index) {
  NTrodeEntry entries[NSP_NTRODES];
  std::fill(std::begin(entries), std::end(entries), NTrodeEntry{kNoEntry, kNoEntry});
  memcpy(nspmem->envelope, g_mr.envelope, sizeof nspmem->envelope);
  if (ContinuousData())
    TestContinuousLanes(index, entries);
  else
    TestRecordedLanes(index, entries);
  FireNTrodes(entries);
}

// ---- Output step ----------------------------------------------------------------------

// A spike packet of the lane with the waveform from record `start`, features 0.
void BeginPacket(qzPKT_SPIKE* spike, int lane, uint32_t length) {
  memset(spike, 0, sizeof *spike);
  spike->header.time = nspmem->clock;
  spike->header.instrument = NspInstrumentByte();
  spike->header.chid = uint16_t(lane + 1);
  spike->header.dlen = qzSpikeDlen(length);
  spike->nPeak = -32768;
  spike->nValley = 32767;
}

// A converted limit of amplitude rejection: the analog limit in digital units, truncated
// toward zero. A scaling without an analog range has none.
bool RejectionLimit(int16_t limit, int16_t digital, int32_t analog, int64_t* converted) {
  if (analog == 0) return false;
  *converted = int64_t(limit) * digital / analog;
  return true;
}

// Copies the waveform and its extremes into the packet: false as soon as a value leaves
// the lane's amplitude limits when it rejects by amplitude.
bool CopyWaveform(qzPKT_SPIKE* spike, int lane, uint32_t start, uint32_t length, bool reject) {
  const qzPKT_CHANINFO& chan = nspmem->chan[lane];
  const qzSCALING& scaling = chan.scalin;
  int64_t above = INT64_MAX, below = INT64_MIN;
  if (reject) {
    if (!RejectionLimit(chan.amplrejpos, scaling.digmax, scaling.anamax, &above)) above = INT64_MAX;
    if (!RejectionLimit(chan.amplrejneg, scaling.digmin, scaling.anamin, &below)) below = INT64_MIN;
  }
  for (uint32_t k = 0; k < length; ++k) {
    const int16_t value = nspmem->records[(start + k) & NSP_RING_MASK].filtered[lane].spike;
    if (value > above || value < below) return false;
    spike->wave[k] = value;
    spike->nPeak = std::max(spike->nPeak, value);
    spike->nValley = std::min(spike->nValley, value);
  }
  return true;
}

void WidenPreview(int lane, const qzPKT_SPIKE& spike) {
  if (nspmem->previewCountdown[lane] == 0) return;
  qzPKT_PREVIEW& preview = nspmem->preview[lane];
  preview.spikeMin = std::min(preview.spikeMin, spike.nValley);
  preview.spikeMax = std::max(preview.spikeMax, spike.nPeak);
}

bool Sorted(int unit) { return unit >= 1 && unit <= int(qzMAX_UNITS); }

// The unit a unit mapping reports: its Override + 1 when that names a unit, else its own.
int MappedUnit(const qzMANUALUNITMAPPING& mapping, int unit) {
  const int mapped = mapping.nOverride + 1;
  return Sorted(mapped) ? mapped : unit;
}

// Manual definitions take over from the automatic unit; the lowest unit whose test
// passes wins.
int Classify(int lane, const NspDetection& d, const qzPKT_SPIKE& spike) {
  const qzPKT_CHANINFO& chan = nspmem->chan[lane];
  const uint32_t options = chan.spkopts;
  int unit = d.unit;
  if (Sorted(unit) && chan.unitmapping[unit - 1].valid) unit = 0;
  for (int k = int(qzMAX_UNITS); k >= 1; --k) {
    if (!chan.unitmapping[k - 1].valid) continue;
    bool inside = false;
    if (options & kTwoTemplateSpace) inside = isInsidePCAFS(k - 1, lane, d.x, d.y, 0);
    else if ((options & kPcaSpace) && nspmem->preview[lane].pcaBasisValid) inside = isInsidePCAFS(k - 1, lane, d.x, d.y, d.z);
    else if (options & qzSPKOPT_SORT_HOOPS) inside = isInsideHoopsFS(k - 1, lane, spike);
    if (inside) unit = k;
  }
  return Sorted(unit) ? MappedUnit(chan.unitmapping[unit - 1], unit) : unit;
}

// The unit goes into the packet and the preview's unit mask (bit 31 for 31 and above).
void FinishPacket(qzPKT_SPIKE* spike, int lane, int unit, const NspDetection& d) {
  nspmem->preview[lane].unitMask |= 1u << (uint32_t(unit) & 31);
  spike->header.type = uint16_t(unit);
  spike->fPattern[0] = d.x;
  spike->fPattern[1] = d.y;
  spike->fPattern[2] = d.z;
  if (!TavrelHoldSpike(&spike->header)) QueueTesPkt(&spike->header);
  PluginProcessSpike(&spike->header);
}

// A lane outside n-trodes: refractory time, amplitude rejection, classification, outputs.
// A clock that went back (a played file looped or was sought), or came round to the time of
// the lane's last spike (a loop round a range that holds one spike of the lane), ends the
// refractory time.
void LaneSpike(uint64_t clock, uint32_t index, int lane, NspDetection& d) {
  uint64_t& last = g_spikes.lastSpike[lane];
  const uint64_t previous = last;
  last = clock;
  if (clock > previous && clock - previous < g_mr.artifReject.refractoryCount) return;  // the flag stays
  const uint32_t length = SpikeLength();
  qzPKT_SPIKE spike;
  BeginPacket(&spike, lane, length);
  const bool reject = nspmem->chan[lane].spkopts & qzSPKOPT_AMPLREJ;
  d.flag = 0;
  if (!CopyWaveform(&spike, lane, index, length, reject)) return;  // rejected: it goes nowhere
  WidenPreview(lane, spike);
  const int unit = TavrelSortEnabled() ? Classify(lane, d, spike) : d.unit;
  FinishPacket(&spike, lane, unit, d);
  TransportSpike(clock, &spike.header);
  ProcessDigitalOutputSpike(index, lane, unit);
  ProcessDigitalOutSpikeUnit(lane, unit);
  ProcessAnalogOutSpike(lane, unit);
}

// The flagged members of an n-trode: one packet each, the unit of the n-trode's pair
// ellipses found on the first member's record.
void NTrodeSpikes(uint32_t index, int n) {
  const qzPKT_NTRODEINFO& ntrode = nspmem->ntrode[n];
  const int members = std::min<int>(ntrode.site, qzMAX_NTRODE_SITES);
  NspDetection* records = m_asSpikes[index];
  if (members == 0 || ntrode.chan[0] >= NSP_LANES) return;
  int found = -1;
  if (records[ntrode.chan[0]].flag)
    for (int k = 0; k < int(qzMAX_UNITS) && found < 0; ++k)
      if (isInsideNtrodeFS(k, n, records)) found = k;
  const uint32_t length = SpikeLength();
  for (int m = 0; m < members; ++m) {
    const int lane = ntrode.chan[m];
    if (lane >= NSP_LANES || !records[lane].flag) continue;
    NspDetection& d = records[lane];
    qzPKT_SPIKE spike;
    BeginPacket(&spike, lane, length);
    CopyWaveform(&spike, lane, index, length, false);
    WidenPreview(lane, spike);
    int unit = 0;
    if (found >= 0) {
      const qzMANUALUNITMAPPING& mapping = nspmem->chan[lane].unitmapping[found];
      unit = mapping.valid ? MappedUnit(mapping, found + 1) : found + 1;
    }
    FinishPacket(&spike, lane, unit, d);
    ProcessDigitalOutputSpike(index, lane, unit);
    d.flag = 0;
  }
}

constexpr uint32_t kPrefetchAhead = 4;  // records ahead of the output index

// The lanes' spikes of one group of detection records; whether a flag stays raised (a lane
// in its refractory time, or an n-trode's member).
bool GroupSpikes(uint64_t clock, uint32_t index, int first) {
  NspDetection* records = m_asSpikes[index];
  bool raised = false;
  for (int k = first; k < first + NSP_DETECTION_GROUP; ++k) {
    if (records[k].flag && NTrodeOfLane(k) == 0) LaneSpike(clock, index, k, records[k]);
    raised |= records[k].flag != 0;
  }
  return raised;
}

// Each flagged group of a later record is asked for while this one is read.
void PrefetchFlaggedGroups(uint32_t index) {
  m_asFlaggedGroups[index].ForEach(
      [index](int group) { __builtin_prefetch(&m_asSpikes[index][group * NSP_DETECTION_GROUP]); });
}

// The groups of the record that still hold a raised flag once the output step is done.
NspFlaggedGroups StillRaised(uint32_t index, const NspFlaggedGroups& visited) {
  NspFlaggedGroups still{};
  visited.ForEach([&](int group) {
    const NspDetection* records = &m_asSpikes[index][group * NSP_DETECTION_GROUP];
    for (int k = 0; k < NSP_DETECTION_GROUP; ++k)
      if (records[k].flag) still.Set(group);
  });
  return still;
}

}  // namespace

namespace {
bool m_anyAutomatic = false;  // a lane with spikes triggers automatically
bool m_anyTemplates = false;  // and one of them places its spikes in the two-template space
}  // namespace

void NspNoteSpikeOptions() {
  bool automatic = false, templates = false;
  for (int lane = 0; lane < NSP_LANES; ++lane) {
    const uint32_t options = nspmem->chan[lane].spkopts;
    if (!(options & qzSPKOPT_AUTOTHRESHOLD) || (!(options & qzSPKOPT_EXTRACT) && NTrodeOfLane(lane) == 0)) continue;
    automatic = true;
    templates = templates || (options & kTwoTemplateSpace);
  }
  m_anyAutomatic = automatic;
  m_anyTemplates = templates;
}

uint32_t NspDetectionLag(uint32_t spikeLength) {
  const uint32_t lag = spikeLength + 4;
  if (m_anyTemplates) return std::max(lag, NSP_FEATURE_LEAD);
  return m_anyAutomatic ? std::max(lag, NSP_ALIGNMENT_LEAD) : lag;
}

uint32_t NspOutputLag(uint32_t spikeLength) {
  const uint32_t lag = spikeLength + 6;
  return m_anyAutomatic ? std::max(lag, NSP_ALIGNMENT_REACH) : lag;
}

void InitSpikeProc() {
  g_spikes = NspSpikeState{};
  std::fill(std::begin(g_spikes.lastSpike), std::end(g_spikes.lastSpike), NSP_NO_SPIKE_YET);
}

void FindSpikes(uint32_t detectIndex) {
  detectIndex &= NSP_RING_MASK;
  if (detectIndex % 2) return;
  ComputeEnvelope(detectIndex / 2);
  if (CountDetectionTick()) DetectionTick(detectIndex);
  CountThresholdUpdate();
}

void proc_spikepkts(uint64_t clock, uint32_t outputIndex) {
  outputIndex &= NSP_RING_MASK;
  PrefetchFlaggedGroups((outputIndex + kPrefetchAhead) & NSP_RING_MASK);
  const NspFlaggedGroups flagged = m_asFlaggedGroups[outputIndex];
  bool flagsLeft = false;  // detection records the lanes' pass did not consume
  flagged.ForEach([&](int group) { flagsLeft |= GroupSpikes(clock, outputIndex, group * NSP_DETECTION_GROUP); });
  // An n-trode sends only for flagged members: without any flag left there is nothing to do.
  if (!flagsLeft) {
    m_asFlaggedGroups[outputIndex] = NspFlaggedGroups{};
    return;
  }
  for (int n = 0; n < NSP_NTRODES; ++n) NTrodeSpikes(outputIndex, n);
  m_asFlaggedGroups[outputIndex] = StillRaised(outputIndex, flagged);
}
