// The analog and audio outputs: stored waveforms started by their triggers, monitored
// record words, the waveform packet and its reports.

#include "tavrelserver/core/nspAnalogOut.h"

#include "tavrelserver/core/nspDefaults.h"
#include "tavrelserver/core/nspImage.h"
#include "tavrelserver/core/nspLog.h"
#include "tavrelserver/core/nspParams.h"
#include "tavrelserver/core/nspServer.h"
#include "tavrelserver/core/nspTransport.h"
#include "tavrelserver/host/nspHost.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Turns triggers and stored waveforms into the output words of each sample. Requests fill the
// table by lane and trigger number, the trigger handlers pick an entry and hand it to Start, and
// ProcessAnalogOut then draws one value per sample from the lane's active entry, or scales a
// monitored record word instead. The table, the active trigger numbers and the gains are shared by
// all of these steps, so InitializeAnalogOutWaveformData has to run first: a gain left at zero
// would hold each monitor at the zero word.
NspAoutWaveform m_AnalogOutWaveform[NSP_AOUT_LANES][NSP_AOUT_TRIGGERS];
uint8_t m_activeTrigNum[NSP_AOUT_LANES];
int32_t m_aiAnalogOutGain[NSP_AOUT_LANES];

namespace {

// Gains are applied with a shift right by 7, so this one multiplies a monitored value by 128, the
// same as a digital maximum of 256 gives.
constexpr int32_t kStartGain = 16384;
constexpr int32_t kGainScale = 4194304;
constexpr uint16_t kAnyTriggerUnit = 254;
constexpr uint32_t kSineSecond = 30000;  // samples
constexpr double kRadiansPerHzSample = 0.00020943951;  // 2 pi / 30000
constexpr uint16_t kZeroWord = 32768;
constexpr uint16_t kMaxTriggerChan = 284;
constexpr uint16_t kDigitalInputBits = 16;

// The channel index of output lane o, or -1 when this processor has no such output.
int OutputChanIndex(int o) {
  // Lanes 0..3 count from the first analog output channel, lanes 4 and 5 from the first audio
  // channel; the channel counts decide which of them exist.
  if (o < 4) return o < g_nChanCountAoutMax ? g_nFirstChanIndexAout + o : -1;
  return o - 4 < g_nChanCountAudoutMax ? g_nFirstChanIndexAudio + o - 4 : -1;
}

// The output lane of a channel index, or -1.
int OutputLaneOf(int chanIndex) {
  // An absent output also yields -1, so without the test for a negative index a request for
  // channel 0 would match the first absent lane.
  for (int o = 0; o < NSP_AOUT_LANES; ++o)
    if (OutputChanIndex(o) == chanIndex && chanIndex >= 0) return o;
  return -1;
}

void ClearRunState(NspAoutWaveform& w) {
  w.active = 0;
  w.repeatsDone = 0;
  w.phase = 0;
  w.count = 0;
  w.sinePhase = 0;
}

// A retrigger restarts the waveform from its first sample. The previously active entry is lowered
// before the new one is raised; the other order would stop a waveform that is triggered again
// while it plays, because both are then the same entry.
void Start(int o, int j) {
  ClearRunState(m_AnalogOutWaveform[o][j]);
  m_AnalogOutWaveform[o][m_activeTrigNum[o]].active = 0;
  m_activeTrigNum[o] = uint8_t(j);
  m_AnalogOutWaveform[o][j].active = 1;
}

// Starts, on every lane, the first stored waveform the trigger matches.
template <typename Matches>
void StartFirstMatching(Matches matches) {
  for (int o = 0; o < NSP_AOUT_LANES; ++o)
    for (int j = 0; j < NSP_AOUT_TRIGGERS; ++j) {
      const NspAoutWaveform& w = m_AnalogOutWaveform[o][j];
      if (w.mode != qzWAVEMODE_DISABLED && matches(w)) {
        Start(o, j);
        // Leaves only the trigger loop: the lowest matching trigger number wins on this lane, and
        // the remaining lanes are still searched.
        break;
      }
    }
}

bool InputBitSet(uint16_t chan, uint32_t bits) {
  // The range test comes first and keeps the shift within 0..15. Channel 3, for example, tests bit
  // 0x4.
  return chan >= 1 && chan <= kDigitalInputBits && (bits & 0xFFFF & (1u << (chan - 1)));
}

uint16_t ClampWord(int64_t value) { return uint16_t(std::clamp<int64_t>(value, 0, 65535)); }

// The signed word at a byte offset of the record; an offset outside it reads nothing.
bool MonitoredWord(const NspSampleRecord* record, int32_t offset, int16_t* word) {
  // The sign is tested before the conversion to size_t, and the upper bound leaves room for both
  // bytes of the word. Offset 0 counts as no source.
  if (offset <= 0 || size_t(offset) > sizeof(NspSampleRecord) - sizeof(int16_t)) return false;
  memcpy(word, reinterpret_cast<const uint8_t*>(record) + offset, sizeof *word);
  return true;
}

uint16_t WaveformWord(int o) {
  NspAoutWaveform& w = m_AnalogOutWaveform[o][m_activeTrigNum[o]];
  if (w.mode == qzWAVEMODE_DISABLED || !w.active) return kZeroWord;
  // Output words are inverted around 32768: a value of 1000 gives 31768. Fetching the value
  // advances the run state, so this must happen once per sample.
  if (w.repeats == 0 || w.repeatsDone < w.repeats) return ClampWord(int64_t(kZeroWord) - GetNextAnalogOutWaveformValue(o, m_activeTrigNum[o]));
  // The repeat count is reached while the last value is fetched, so the waveform is retired one
  // sample later, with the zero word.
  w.active = 0;
  return kZeroWord;
}

uint16_t MonitorWord(const NspSampleRecord* record, int o, int32_t offset) {
  int16_t s;
  if (!MonitoredWord(record, offset, &s)) return kZeroWord;
  // The product needs 64 bits: with a digital maximum of 1 the gain is 4194304, and a full-range
  // sample takes it to about 2^37.
  const int64_t d = (int64_t(s) * m_aiAnalogOutGain[o]) >> 7;
  return ClampWord(int64_t(kZeroWord) - d);
}

int32_t NextPhaseValue(NspAoutWaveform& w) {
  const qzWavePhases& p = w.wave.parameters;
  const uint16_t phases = qzWavePhaseCount(w.wave);
  if (phases == 0) return 0;
  // A stored sequence has a phase of non-zero length; the bound only keeps a sequence of
  // zero lengths from looping.
  for (int step = 0; step <= phases; ++step) {
    if (w.phase >= phases) w.phase = 0;
    const uint16_t finished = w.phase;
    // With a duration of 3, counts 0 and 1 return here and the third sample falls through to end
    // the phase, so the amplitude is held for exactly 3 samples.
    if (w.count + 1 < p.duration[finished]) {
      ++w.count;
      return p.amplitude[finished] + w.wave.offset;
    }
    if (++w.phase >= phases) {
      w.phase = 0;
      ++w.repeatsDone;
    }
    w.count = 0;
    // The sample that ends a phase still carries that phase's amplitude. A phase of length 0
    // yields no sample, and the loop goes on to the next phase within the same call.
    if (p.duration[finished] != 0) return p.amplitude[finished] + w.wave.offset;
  }
  return w.wave.offset;
}

// Not cut to 16 bits: a sine beyond the range saturates at the output instead of wrapping.
int32_t NextSineValue(NspAoutWaveform& w) {
  const int32_t value = int32_t(std::trunc(w.wave.sine.amplitude * std::sin(w.sinePhase) + w.wave.offset));
  w.sinePhase += w.wave.sine.frequency * kRadiansPerHzSample;
  // A repeat of a sine is one second of samples, not one cycle: 2 repeats at 10 Hz play 20 cycles.
  // Resetting the phase also keeps rounding errors from adding up over an endless sine.
  if (++w.count >= kSineSecond) {
    w.count = 0;
    w.sinePhase = 0;
    ++w.repeatsDone;
  }
  return value;
}

// The checks of a waveform request; what they correct shows in the echo.
void CorrectWaveform(qzPKT_AOUT_WAVEFORM& p) {
  if (p.mode == qzWAVEMODE_PHASES) {
    qzWavePhases& phases = p.wave.parameters;
    // The count is cut before the durations are scanned, so the scan stays within qzMAX_PHASES
    // entries.
    if (phases.phases > qzMAX_PHASES) phases.phases = qzMAX_PHASES;
    const bool anyLength = std::any_of(phases.duration, phases.duration + phases.phases, [](uint16_t d) { return d != 0; });
    if (!anyLength) p.mode = qzWAVEMODE_DISABLED;
  }
  const bool edge = p.trigType == qzWAVETRIG_DINP_RISING || p.trigType == qzWAVETRIG_DINP_FALLING;
  const bool badSpike = p.trigType == qzWAVETRIG_SPIKEUNIT && (p.trigChan < 1 || p.trigChan > kMaxTriggerChan);
  const bool badEdge = edge && (p.trigChan < 1 || p.trigChan > kDigitalInputBits);
  if (badSpike || badEdge) {
    p.mode = qzWAVEMODE_DISABLED;
    p.trigChan = 1;
    p.trigProc = NspInstrumentByte();
  }
}

}  // namespace

void InitializeAnalogOutWaveformData() {
  for (auto& lane : m_AnalogOutWaveform)
    for (NspAoutWaveform& w : lane) w = NspAoutWaveform{};
  std::fill(std::begin(m_activeTrigNum), std::end(m_activeTrigNum), 0);
  std::fill(std::begin(m_aiAnalogOutGain), std::end(m_aiAnalogOutGain), kStartGain);
}

void ProcessAnalogOut(NspSampleRecord* record, const int32_t* sourceTable) {
  uint16_t words[NSP_AOUT_LANES];
  for (int o = 0; o < NSP_AOUT_LANES; ++o) {
    const int chan = OutputChanIndex(o);
    const bool waveform = chan >= 0 && (nspmem->chan[chan].aoutopts & qzAOUTOPT_SOURCE_B);
    // An output that does not exist, or whose source option is off, takes the monitor path, and
    // its stored waveform does not advance meanwhile. The words go to the record only after the
    // loop, so a monitor pointed at an output word reads what was there before this call.
    words[o] = waveform ? WaveformWord(o) : MonitorWord(record, o, sourceTable[o]);
  }
  std::copy(words, words + 4, record->aout);
  std::copy(words + 4, words + 6, record->audout);
  const int left = g_params.deviceType == NSP_DEVICE_HALVIX ? 0 : 4;
  // Offset-binary words as two's-complement samples.
  AudioOutSample(int16_t(words[left] ^ 0x8000), int16_t(words[left + 1] ^ 0x8000));
}

int32_t GetNextAnalogOutWaveformValue(int output, int trigger) {
  NspAoutWaveform& w = m_AnalogOutWaveform[output][trigger];
  switch (w.mode) {
    case qzWAVEMODE_PHASES: return NextPhaseValue(w);
    case qzWAVEMODE_SINE: return NextSineValue(w);
    default: return 0;
  }
}

void ProcessPktAoutWaveform(const qzPKT_HEADER* request) {
  qzPKT_AOUT_WAVEFORM p;
  memcpy(&p, request, sizeof p);
  const int o = OutputLaneOf(int(p.chan) - 1);
  // A request for an unknown output or trigger number stores nothing but is still echoed below,
  // uncorrected.
  if (o >= 0 && p.trigNum < NSP_AOUT_TRIGGERS) {
    CorrectWaveform(p);
    NspAoutWaveform& w = m_AnalogOutWaveform[o][p.trigNum];
    w.mode = p.mode;
    w.repeats = p.repeats;
    w.trigType = p.trigType;
    w.trigProc = p.trigProc;
    w.trigChan = p.trigChan;
    // The channel joins the value so that one comparison with the colour checks both: channel 2
    // and value 5 are stored as 0x20005.
    w.trigValue = p.trigType == qzWAVETRIG_ROI ? (uint32_t(p.trigChan) << 16) | p.trigValue : p.trigValue;
    w.wave = p.wave;
    // Replacing a waveform that is playing stops it; it plays on only if the request itself asks
    // for a start.
    ClearRunState(w);
    if (p.active && p.mode != qzWAVEMODE_DISABLED) Start(o, p.trigNum);
  }
  p.header.type = qzReportType(p.header.type);
  p.header.dlen = uint16_t((sizeof p - qzPKT_HEADER_SIZE) / 4);
  QueueTesPkt(&p.header);
}

void SendAnalogOutWaveform() {
  for (int o = 0; o < NSP_AOUT_LANES; ++o)
    for (int j = 0; j < NSP_AOUT_TRIGGERS; ++j) SendAnalogOutWaveform(o, j);
}

void SendAnalogOutWaveform(int output, int trigger) {
  const NspAoutWaveform& w = m_AnalogOutWaveform[output][trigger];
  if (w.mode == qzWAVEMODE_DISABLED) return;
  qzPKT_AOUT_WAVEFORM p{};
  p.header.chid = qzCHID_CONFIG;
  p.header.type = qzTYPE_AOUT_WAVEFORM_REPORT;
  p.header.dlen = uint16_t((sizeof p - qzPKT_HEADER_SIZE) / 4);
  p.chan = uint16_t(OutputChanIndex(output) + 1);
  p.mode = w.mode;
  p.repeats = w.repeats;
  p.trigType = w.trigType;
  p.trigProc = w.trigProc;
  p.trigChan = w.trigChan;
  // Drops the channel held in the high half for a tracking trigger; trigChan reports it
  // separately.
  p.trigValue = uint16_t(w.trigValue);
  p.trigNum = uint8_t(trigger);
  p.active = w.active;
  p.wave = w.wave;
  QueueTesPkt(&p.header);
}

// A digital maximum of 0 or below would give no gain or an inverted one: the gain is kept.
void UpdateAnalogOutGain(int chanIndex) {
  const int o = OutputLaneOf(chanIndex);
  if (o < 0) return;
  const int16_t digmax = nspmem->chan[chanIndex].scalout.digmax;
  if (digmax <= 0) {
    ++g_nRefusedRequests;
    lprintf(false, "Output scaling with digital maximum %d refused, gain kept\n", digmax);
    return;
  }
  // Makes the digital maximum reach full scale: 8191 gives a gain of 512, and a sample of 8191
  // becomes 32764 after the shift, hence output word 4.
  m_aiAnalogOutGain[o] = kGainScale / digmax;
}

void ProcessAnalogOutSpike(int lane, int unit) {
  StartFirstMatching([&](const NspAoutWaveform& w) {
    const uint16_t value = uint16_t(w.trigValue);
    // Trigger channels count from 1 and lanes from 0. A stored value of 254 accepts any unit.
    return w.trigType == qzWAVETRIG_SPIKEUNIT && int16_t(w.trigChan - 1) == int16_t(lane) &&
           (value == unit || value == kAnyTriggerUnit);
  });
}

void ProcessAnalogOutDinpRedge(uint32_t bits) {
  StartFirstMatching(
      [&](const NspAoutWaveform& w) { return w.trigType == qzWAVETRIG_DINP_RISING && InputBitSet(w.trigChan, bits); });
}

void ProcessAnalogOutDinpFedge(uint32_t bits) {
  StartFirstMatching(
      [&](const NspAoutWaveform& w) { return w.trigType == qzWAVETRIG_DINP_FALLING && InputBitSet(w.trigChan, bits); });
}

void ProcessAnalogOutCommentColor(uint32_t color) {
  StartFirstMatching([&](const NspAoutWaveform& w) { return w.trigType == qzWAVETRIG_ROI && w.trigValue == color; });
}

void ProcessAnalogOutRecordingStart() {
  StartFirstMatching([](const NspAoutWaveform& w) { return w.trigType == qzWAVETRIG_RECORDING; });
}

void ProcessAnalogOutExt(int output, int trigger) {
  if (output < 0 || output >= NSP_AOUT_LANES || trigger < 0 || trigger >= NSP_AOUT_TRIGGERS) return;
  const NspAoutWaveform& w = m_AnalogOutWaveform[output][trigger];
  // Starts exactly the named waveform without searching for a match, and only if it was stored
  // with the extension trigger type.
  if (w.trigType == qzWAVETRIG_EXTENSION && w.mode != qzWAVEMODE_DISABLED) Start(output, trigger);
}
