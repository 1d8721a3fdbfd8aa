// The simulated instrument's data generator: one call per 10 ms tick.
//
// The signal of a front-end channel is a random walk plus, at a slowly sweeping rate,
// one of three stored spike shapes, scaled by the channel's own input scaling.

#include "NexoraSim/engine/Instrument.h"

#include "NexoraSim/engine/RecordHeader.h"
#include "NexoraSim/engine/SpikeTemplates.h"
#include "instlib/geometry/CEllipsoid.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kSamplesPerTick = 300;  // 10 ms at 30 kHz
constexpr uint32_t kFirstDetectSample = 12;
constexpr uint32_t kLastDetectSample = 31;
constexpr uint32_t kRunLevelStandby = 30;  // silent after a hardware reset

// Feature-space places of the units 1 to 5 (the lower corner of a 256 x 256 square).
constexpr float kFeatureX[qzMAX_UNITS] = {300, 600, 900, 1200, 1500};
constexpr float kFeatureY[qzMAX_UNITS] = {30, 120, 90, 120, 150};

// The instrument reads the boundary's axis elements as a quadratic form on the first
// two features. A channel without a boundary has no noise region.
bool InNoiseBoundary(const qzPKT_SS_NOISE_BOUNDARY& boundary, const float point[3]) {
  if (!qzIsRecordPresent(boundary)) return false;
  const auto& a = boundary.axes;
  const double dx = double(point[0]) - boundary.center[0];
  const double dy = double(point[1]) - boundary.center[1];
  const double q = (a[1][1] * dy + a[1][0] * dx) * dy + (a[0][1] * dy + a[0][0] * dx) * dx;
  return q < 1.0;
}

bool InUnitEllipsoid(const qzMANUALUNITMAPPING& mapping, const float point[3]) {
  CEllipsoid ellipsoid;
  ellipsoid.SetFromShorts(mapping.center, mapping.axes[0], mapping.axes[1], mapping.axes[2]);
  return ellipsoid.Contains(point);
}

}  // namespace

// One channel's simulated waveform and the spike cut from it.
struct Instrument::SpikeWork {
  int16_t sample[kSpikeTemplateLength];
  qzPKT_SPIKE spike;
};

void Instrument::GenerateTick() {
  ++m_ticks;
  m_time = m_ticks * kSamplesPerTick;
  m_dataTime = m_time;
  qzPKT_SYSINFO& sys = Sys();
  switch (sys.runlevel) {
    case qzRUNLEVEL_HARDRESET:
    case qzRUNLEVEL_SOFTRESET:
      // A reset restarts the clock: the report carries time 0, the next tick is tick 1.
      m_ticks = 0;
      m_time = m_dataTime = 0;
      sys.runlevel = sys.runlevel == qzRUNLEVEL_HARDRESET ? kRunLevelStandby : qzRUNLEVEL_RUNNING;
      sys.header.time = 0;
      PushOutput(&sys);
      return;
    case qzRUNLEVEL_RUNNING:
      break;
    default:
      return;
  }
  ComputeRateLimits();
  GenerateSpikes();
  UpdateContinuous();
  SendSampleGroups();
  if (m_ticks % 2 == 0) SendPreviews();
  if (m_ticks % 10 == 0) SendSortingStatus();
  SendHeartbeat();
}

void Instrument::ComputeRateLimits() {
  // The centre c sweeps from 3 to 28 and back every 1,000 ticks (10 seconds).
  const int phase = static_cast<int>(m_ticks % 1000);
  const int c = std::min(phase, 1000 - phase) / 20 + 3;
  for (int k = 0; k < 32; ++k) m_rateLimit[k] = std::max(2000 * (5 - std::abs(c - k)), 500);
}

void Instrument::GenerateSpikes() {
  SpikeWork work;
  for (uint32_t index = 0; index < kFrontEndChannels; ++index) {
    if (MakeSpike(index, work)) {
      if (Chan(index + 1).spkopts & qzSPKOPT_SORT_MASK) SortSpike(index, work);
      m_unitMask[index] |= 1u << (work.spike.header.type % 32);
      PushOutput(&work.spike);
    }
  }
}

// Simulates channel `index` for one tick; true when it produced a spike (unsorted).
bool Instrument::MakeSpike(uint32_t index, SpikeWork& work) {
  const qzPKT_CHANINFO& chan = Chan(index + 1);
  const int32_t level = static_cast<int16_t>(chan.spkthrlevel);
  int shape = 0;
  if (m_random.Next() < m_rateLimit[(index % 16) + 8]) {
    shape = m_random.Next() / 12000 + 1;
  } else if (std::abs(level) >= 30 && m_previewCountdown[index] == 0) {
    // Nobody watches and noise alone cannot cross the threshold: only keep the noise
    // band in the extremes.
    if (m_spikeMax[index] == 0) m_spikeMax[index] = (m_random.Next() >> 11) + 16;
    if (m_spikeMin[index] == 0) m_spikeMin[index] = -16 - (m_random.Next() >> 11);
    return false;
  }
  const int32_t anamax = chan.scalin.anamax;
  if (anamax == 0) return false;  // no scaling, no waveform
  const int32_t digmax = chan.scalin.digmax;
  const int16_t* shapeSamples = kSpikeTemplates[shape];
  int32_t x = (m_random.Next() >> 10) - 16;
  int32_t low = m_spikeMin[index], high = m_spikeMax[index];
  for (int k = 0; k < kSpikeTemplateLength; ++k) {
    x = (x + (m_random.Next() >> 10) - 16) >> 1;
    const int16_t sample = static_cast<int16_t>(digmax * (shapeSamples[k] + x) / anamax);
    work.sample[k] = sample;
    low = std::min<int32_t>(low, sample);
    high = std::max<int32_t>(high, sample);
  }
  m_spikeMin[index] = low;
  m_spikeMax[index] = high;

  uint32_t crossing = kLastDetectSample + 1;
  for (uint32_t k = kFirstDetectSample; k <= kLastDetectSample; ++k) {
    const bool crosses = level < 0 ? work.sample[k] < level : work.sample[k] > level;
    if (crosses) {
      crossing = k;
      break;
    }
  }
  if (crossing > kLastDetectSample) return false;

  const uint32_t length = std::min<uint32_t>(Sys().spikelen, qzMAX_SPIKE_LENGTH);
  if ((chan.spkopts & qzSPKOPT_AMPLREJ) && length != 0) {
    for (uint32_t k = 0; k < length; ++k)
      if (work.sample[k] > chan.amplrejpos || work.sample[k] < chan.amplrejneg) return false;
  }
  if (!(chan.spkopts & qzSPKOPT_EXTRACT)) return false;

  qzPKT_SPIKE& spike = work.spike;
  spike.header = qzPKT_HEADER{};
  const int jitter = (m_random.Next() + m_random.Next() + m_random.Next()) >> 9;
  spike.header.time = m_time - kSamplesPerTick + static_cast<uint64_t>(jitter);
  spike.header.chid = static_cast<uint16_t>(index + 1);
  spike.header.type = 0;
  spike.header.dlen = qzSpikeDlen(length);
  spike.fPattern[0] = spike.fPattern[1] = spike.fPattern[2] = 0.0f;
  spike.nPeak = spike.nValley = 0;
  std::memcpy(spike.wave, &work.sample[crossing - kFirstDetectSample], length * sizeof(int16_t));
  return true;
}

// Sorts a spike by the channel's hoops, gives it the features of its unit, and lets the
// noise boundary and the unit ellipsoids have the last word.
void Instrument::SortSpike(uint32_t index, SpikeWork& work) {
  const qzPKT_CHANINFO& chan = Chan(index + 1);
  qzPKT_SPIKE& spike = work.spike;
  const uint32_t length = (spike.header.dlen - 4u) * 2u;
  const uint32_t hoopUnit = qzHoopUnit(chan.spkhoops, spike.wave, length);
  if (hoopUnit == 0) return;  // unit 0, no features
  const uint32_t u = hoopUnit - 1;
  const float point[3] = {static_cast<float>(m_random.Next() % 256) + kFeatureX[u],
                          static_cast<float>(m_random.Next() % 256) + kFeatureY[u], 0.0f};
  spike.fPattern[0] = point[0];
  spike.fPattern[1] = point[1];
  uint32_t unit;
  if (InNoiseBoundary(NoiseBoundary(index + 1), point)) {
    unit = qzNOISE_UNIT;
  } else {
    // The lowest valid entry that contains the point wins; without one, entry u.
    const qzMANUALUNITMAPPING* chosen = &chan.unitmapping[u];
    for (int m = qzMAX_UNITS - 1; m >= 0; --m) {
      if (chan.unitmapping[m].valid && InUnitEllipsoid(chan.unitmapping[m], point)) chosen = &chan.unitmapping[m];
    }
    unit = static_cast<uint32_t>(chosen->nOverride + 1);
  }
  spike.header.type = static_cast<uint16_t>(unit);
}

void Instrument::UpdateContinuous() {
  for (uint32_t index = 0; index < kFrontEndChannels; ++index) {
    int32_t& value = m_contValue[index];
    value = (value + (m_random.Next() >> 6) - 256) >> 1;
    m_lastCont = value;
    m_contMin[index] = std::min(m_contMin[index], value);
    m_contMax[index] = std::max(m_contMax[index], value);
  }
}

void Instrument::SendSampleGroups() {
  qzPKT_GROUP packet;
  for (uint32_t number = 1; number <= qzMAX_GROUPS; ++number) {
    const qzPKT_GROUPINFO& group = Group(number);
    const uint32_t count = std::min<uint32_t>(group.length, qzMAX_GROUP_CHANS);
    if (count == 0 || group.period == 0) continue;
    packet.header = qzPKT_HEADER{};
    packet.header.chid = 0;
    packet.header.type = static_cast<uint16_t>(number);
    packet.header.dlen = static_cast<uint16_t>((count + 1) / 2);
    // Every packet of the tick carries the same samples: those of the first channels.
    for (uint32_t k = 0; k < count; ++k) packet.data[k] = static_cast<int16_t>(m_contValue[k]);
    if (count % 2) packet.data[count] = 0;
    for (uint32_t j = 0; j < kSamplesPerTick / group.period; ++j) {
      packet.header.time = m_time + j * group.period;
      PushOutput(&packet);
      m_dataTime = std::max(m_dataTime, packet.header.time);
    }
  }
}

void Instrument::SendPreviews() {
  qzPKT_PREVIEW preview{};
  preview.header.type = qzTYPE_PREVIEW_REPORT;
  preview.header.dlen = static_cast<uint16_t>((sizeof preview - qzPKT_HEADER_SIZE) / 4);
  for (uint32_t channel = 1; channel <= kChannels; ++channel) {
    const uint32_t i = channel - 1;
    if (m_previewCountdown[i] <= 0) continue;
    --m_previewCountdown[i];
    preview.header.time = m_time;
    preview.header.chid = static_cast<uint16_t>(qzCHID_CONFIG | channel);
    preview.rawMin = static_cast<int16_t>(m_spikeMin[i] - (m_random.Next() >> 5));
    preview.rawMax = static_cast<int16_t>(m_spikeMax[i] + (m_random.Next() >> 5));
    preview.contMin = static_cast<int16_t>(m_contMin[i]);
    preview.contMax = static_cast<int16_t>(m_contMax[i]);
    preview.spikeMin = static_cast<int16_t>(m_spikeMin[i]);
    preview.spikeMax = static_cast<int16_t>(m_spikeMax[i]);
    preview.energy = 100;
    preview.unitMask = m_unitMask[i];
    if (m_output.HasRoom(sizeof preview)) PushOutput(&preview);
    m_contMin[i] = m_contMax[i] = m_lastCont;
    m_spikeMin[i] = m_spikeMax[i] = 0;
    m_unitMask[i] = 0;
  }
}

void Instrument::SendSortingStatus() {
  constexpr float kTenTicksInMinutes = 1.0f / 600.0f;
  qzAdaptControl& numUnits = Status().cntlNumUnits;
  if (numUnits.mode != 2) return;
  numUnits.elapsedMinutes += kTenTicksInMinutes;
  if (numUnits.timeOutMinutes + kTenTicksInMinutes < numUnits.elapsedMinutes) return;
  qzPKT_SS_STATUS report = Status();
  SetRecordHeader(report.header, qzTYPE_SS_STATUS_REPORT, sizeof report);
  report.header.time = m_time;
  PushOutput(&report);
}

void Instrument::SendHeartbeat() {
  struct {
    qzPKT_HEADER header;
    uint32_t word;
  } heartbeat{};
  heartbeat.header.time = m_time;
  heartbeat.header.chid = qzCHID_CONFIG;
  heartbeat.header.type = qzTYPE_HEARTBEAT;
  heartbeat.header.dlen = 1;
  PushOutput(&heartbeat);
}
