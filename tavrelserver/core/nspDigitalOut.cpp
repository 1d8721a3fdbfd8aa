// The digital outputs: each is a manual level, a square wave whose phase is fixed against
// the sample clock, a one-shot pulse started by its trigger, or a pulse for every spike of
// a monitored lane.

#include "tavrelserver/core/nspDigitalOut.h"

#include "tavrelserver/core/nspDefaults.h"
#include "tavrelserver/core/nspImage.h"
#include "tavrelserver/core/nspServerInternal.h"

#include <algorithm>

namespace {

// Appears in doutopts as the chosen mode and in doutcaps as the permission that ProcessPktSetDout
// checks.
constexpr uint32_t kManual = 0x10000;
constexpr uint32_t kTimed = 0x40000;
constexpr uint32_t kTriggered = 0x80000;
constexpr int kSpikeUnitBit = 24;  // bits 24..29: units 0..5
constexpr int kMaxMonitoredUnit = 5;
// A phase or pulse keeps 15 bits of its length, at most 32767 samples.
constexpr uint32_t kLengthMask = 0x7FFF;
constexpr uint16_t kInputBits = 16;
constexpr uint16_t kAnyUnit = 254;

enum TriggerType : uint16_t { kRising = 1, kFalling = 2, kSpikeUnit = 3, kTracking = 4, kRecording = 5, kExtension = 6 };

// Arming starts a pulse, and Level clears armed on the pulse's last sample. Arming again during a
// pulse does not lengthen it, because the counter is left alone.
struct DoutTrigger {
  uint16_t type;
  uint16_t channel;
  uint32_t value;
  uint8_t armed;
};

// The value depends on the output's mode: -1 for no source, a 0-based lane for spike monitoring,
// or the high and low lengths packed into 32 bits. Each output needs its own -1 here, since an
// omitted entry would be 0, which is lane 0.
int32_t g_aiDigitalOutputSource[NSP_DOUT_OUTPUTS] = {-1, -1, -1, -1};
uint32_t m_nDoutTimerCounter[NSP_DOUT_OUTPUTS];
// One bit per output: the present phase of a square wave, 1 while high.
uint32_t m_nDoutTimerValues = 0;
// One bit per output: the level set by ProcessPktSetDout.
uint32_t m_nDefaultDoutValues = 0;
DoutTrigger m_DigitalOutTrigger[NSP_DOUT_OUTPUTS];

// The output's channel record, or null when this processor has no such output.
const qzPKT_CHANINFO* OutputRecord(int k) {
  // Bounded by both the fixed tables and the number of outputs this processor has.
  if (k < 0 || k >= std::min(NSP_DOUT_OUTPUTS, int(g_nChanCountDoutMax))) return nullptr;
  const int index = g_nFirstChanIndexDout + k;
  return index >= 0 && index < NSP_CHANS ? &nspmem->chan[index] : nullptr;
}

// A phase or pulse length of 0 would stop the counter for hours: at least one sample.
uint32_t Length(uint32_t bits) { return std::max<uint32_t>(bits & kLengthMask, 1); }

// Advances the output's counter, so it must run exactly once per sample and output.
uint32_t Level(int k, uint32_t options) {
  const uint32_t bit = 1u << k;
  const int32_t source = g_aiDigitalOutputSource[k];
  uint32_t& counter = m_nDoutTimerCounter[k];
  // The manual level applies only while the output has no source; a configured wave or pulse takes
  // precedence.
  if (source == -1 && (options & kManual)) return (m_nDefaultDoutValues & bit) ? 1 : 0;
  if (options & kTimed) {
    if (counter > 1) {
      --counter;
    } else {
      m_nDoutTimerValues ^= bit;
      // The counter is loaded for the phase just entered: the upper half when the output went
      // high, the lower half when it went low. A source of 0x00030005 gives 3 samples high and 5
      // low.
      counter = Length((m_nDoutTimerValues & bit) ? uint32_t(source) >> 16 : uint32_t(source));
    }
    return (m_nDoutTimerValues & bit) ? 1 : 0;
  }
  if (options & kTriggered) {
    DoutTrigger& trigger = m_DigitalOutTrigger[k];
    if (!trigger.armed) return 0;  // the pulse counter runs only while armed
    if (counter > 1) {
      --counter;
    } else {
      // This is the pulse's last sample, still returned as high. The counter is reloaded now so
      // that the next trigger gets the full high length.
      trigger.armed = 0;
      counter = Length(uint32_t(source) >> 16);
    }
    return 1;
  }
  return 0;
}

template <typename Matches>
void ArmMatching(Matches matches) {
  for (DoutTrigger& trigger : m_DigitalOutTrigger)
    if (matches(trigger)) trigger.armed = 1;
}

bool BitOfChannel(uint16_t channel, uint32_t bits) {
  // Channel 1 is bit 0. A channel of 0 or above 16 matches nothing, which also keeps the shift in
  // range.
  return channel >= 1 && channel <= kInputBits && (bits & 0xFFFF & (1u << (channel - 1)));
}

}  // namespace

void SetDigitalOutput(int output, bool monitor, uint32_t value, int32_t offset, uint32_t trigType, uint32_t trigChan,
                      uint32_t trigValue) {
  if (output < 0 || output >= NSP_DOUT_OUTPUTS) return;
  if (monitor) {
    // A value that is not a lane, such as UINT32_MAX, becomes -1.
    g_aiDigitalOutputSource[output] = value < uint32_t(NSP_LANES) ? int32_t(value) : -1;
    return;
  }
  // The phase divides by the sum of the two lengths: a sum of 0 (mod 65536) is no source.
  const uint32_t period = ((value & 0xFFFF) + (value >> 16)) & 0xFFFF;
  if (value == 0 || period == 0) {
    g_aiDigitalOutputSource[output] = -1;
  } else {
    g_aiDigitalOutputSource[output] = int32_t(value);
    // Ties the first rise to the sample clock instead of to the time of the request. With period
    // 100, offset 0 and clock 230 the counter is 71, so the output rises on the 71st sample
    // processed from here. The clamp keeps a large negative offset from going below 1.
    const int64_t counter = int64_t(offset) + period + 1 - int64_t(nspmem->clock % period);
    m_nDoutTimerCounter[output] = uint32_t(std::clamp<int64_t>(counter, 1, UINT32_MAX));
    // Every wave starts in its low phase, so the first change is a rise.
    m_nDoutTimerValues &= ~(1u << output);
  }
  // Replaces the old trigger and leaves it disarmed, which also ends a pulse in progress.
  m_DigitalOutTrigger[output] = DoutTrigger{uint16_t(trigType), uint16_t(trigChan), trigValue, 0};
}

void ProcessDigitalOutputs(NspSampleRecord* record) {
  // The bits are added with OR, so spike pulses already written into the record survive.
  for (int k = 0; k < NSP_DOUT_OUTPUTS; ++k)
    if (const qzPKT_CHANINFO* chan = OutputRecord(k)) record->dout |= Level(k, chan->doutopts) << k;
}

void ProcessDigitalOutputSpike(uint32_t start, int lane, int unit) {
  if (unit < 0 || unit > kMaxMonitoredUnit) return;  // 255 (noise) never pulses
  // Capped at the ring size so that a pulse does not go round the ring more than once.
  const uint32_t length = std::min<uint32_t>(nspmem->sysinfo.spikelen, NSP_RING_RECORDS);
  for (int k = 0; k < NSP_DOUT_OUTPUTS; ++k) {
    const qzPKT_CHANINFO* chan = OutputRecord(k);
    if (!chan || g_aiDigitalOutputSource[k] == -1 || g_aiDigitalOutputSource[k] != lane) continue;
    if (!(chan->doutopts & (1u << (kSpikeUnitBit + unit)))) continue;
    // Marks the records of the whole spike waveform from its start on; the mask wraps the index at
    // the end of the ring.
    for (uint32_t r = 0; r < length; ++r) nspmem->records[(start + r) & NSP_RING_MASK].dout |= 1u << k;
  }
}

void ProcessPktSetDout(const qzPKT_HEADER* request) {
  const auto* set = reinterpret_cast<const qzPKT_SET_DOUT*>(request);
  const int index = int(set->chan) - 1;
  const int k = index - g_nFirstChanIndexDout;
  // The channel range is tested before its record is read. Requests for channels without the
  // manual capability change nothing, but are still echoed below.
  if (set->chan >= 1 && set->chan <= NSP_CHANS && (nspmem->chan[index].doutcaps & kManual) && OutputRecord(k)) {
    if (set->value) m_nDefaultDoutValues |= 1u << k;
    else m_nDefaultDoutValues &= ~(1u << k);
    // Turns the manual option on, but an output that has a source keeps following it.
    nspmem->chan[index].doutopts |= kManual;
  }
  NspQueueEcho(request);
}

void ProcessDigitalOutDinpRedge(uint32_t bits) {
  ArmMatching([&](const DoutTrigger& t) { return t.type == kRising && BitOfChannel(t.channel, bits); });
}

void ProcessDigitalOutDinpFedge(uint32_t bits) {
  ArmMatching([&](const DoutTrigger& t) { return t.type == kFalling && BitOfChannel(t.channel, bits); });
}

void ProcessDigitalOutSpikeUnit(int lane, int unit) {
  ArmMatching([&](const DoutTrigger& t) {
    // The low 12 bits name the unit, and 254 accepts any unit. The trigger's channel is 1-based,
    // so channel 5 matches lane 4.
    const uint32_t wanted = t.value & 0xFFF;
    return t.type == kSpikeUnit && int(t.channel) - 1 == lane && (wanted == uint32_t(unit) || wanted == kAnyUnit);
  });
}

void ProcessDigitalOutNM(uint32_t value) {
  ArmMatching([&](const DoutTrigger& t) { return t.type == kTracking && t.value == value; });
}

void ProcessDigitalOutRecordingStart() {
  ArmMatching([](const DoutTrigger& t) { return t.type == kRecording; });
}

// Arms one given output directly, and only if its trigger is of the extension type.
void ProcessDigitalOutExt(int output) {
  if (output < 0 || output >= NSP_DOUT_OUTPUTS) return;
  if (m_DigitalOutTrigger[output].type == kExtension) m_DigitalOutTrigger[output].armed = 1;
}

// The caller must pass an output from 0 to NSP_DOUT_OUTPUTS - 1.
bool DigitalOutArmed(int output) { return m_DigitalOutTrigger[output].armed; }
