/*
 * Takes packets one at a time, sorts them by channel id and instrument, and turns them into calls
 * on the view. OnPacket leads spikes to OnSpike, previews to OnPreview and configuration packets
 * to OnConfiguration, which passes the instrument's heartbeats on to OnHeartbeat. Noise level,
 * envelope and countdowns live from packet to packet and start again in SwitchTo, so one channel's
 * values do not run into the next. Heartbeats are the clock here: without them no idle window is
 * cleared and no previews are requested. A packet may be shorter than its record, so its length is
 * checked before a record is used.
 */
#include "Single/core/SinglePump.h"

#include "Single/core/ChannelEcho.h"
#include "Single/display/core/LocalSorting.h"
#include "instlib/qzLib.h"
#include "instlib/qzMessageRecords.h"
#include "instlib/qzSortingRecords.h"
#include "instlib/qzSystemRecords.h"

#include <cstdio>
#include <cstring>

namespace single {
namespace {

constexpr uint16_t kConfiguration = 0x8000;

// The bytes a packet holds: its header and dlen words.
size_t PacketBytes(const qzPKT_HEADER& packet) { return sizeof(qzPKT_HEADER) + 4u * packet.dlen; }

template <typename Field>
bool ReadAt(const qzPKT_HEADER& packet, size_t offset, Field& out) {
  // On a short packet `out` keeps its value, so callers set it beforehand. The copy also spares
  // the packet any alignment demand.
  if (offset + sizeof(Field) > PacketBytes(packet)) return false;
  std::memcpy(&out, reinterpret_cast<const uint8_t*>(&packet) + offset, sizeof(Field));
  return true;
}

// A packet of a record type, when it holds the bytes up to `needed`.
template <typename Record>
const Record* As(const qzPKT_HEADER& packet, size_t needed = sizeof(Record)) {
  // Only the bytes up to `needed` are vouched for: a caller that asks for less than the whole
  // record must keep to that part or check the length again.
  return PacketBytes(packet) >= needed ? reinterpret_cast<const Record*>(&packet) : nullptr;
}

}  // namespace

std::string SpikeLengthText(uint32_t samples, uint32_t rate) {
  // 48 samples at a rate of 30000 give 1.6 ms.
  const float ms = rate != 0 ? float(samples) * 1000.0f / float(rate) : 0.0f;
  char text[32];
  std::snprintf(text, sizeof text, "%.1f ms", double(ms));
  return text;
}

void SinglePump::SwitchTo(const ShownChannel& channel) {
  channel_ = channel;
  noiseLevel_ = 0;
  envelopeMin_ = envelopeMax_ = 0;
  // With 0 here the next heartbeat requests previews at once instead of waiting out the old
  // channel's countdown.
  requestCountdown_ = 0;
  idle_.fill(0);
}

bool SinglePump::OnPacket(const qzPKT_HEADER& packet) {
  const uint16_t chid = packet.chid;
  if (chid == 0) return true;
  // Ids below 0x8000 are the channel itself and carry spikes, 0x8000 is configuration, and higher
  // ids are the channel plus 0x8000: 0x8007 is a preview packet of channel 7.
  if (chid < kConfiguration) {
    if (IsShown(packet.instrument, chid))
      if (const auto* spike = As<qzPKT_SPIKE>(packet, offsetof(qzPKT_SPIKE, nPeak))) OnSpike(*spike, packet.type);
    return true;
  }
  if (chid == kConfiguration) {
    OnConfiguration(packet);
    return true;
  }
  if (!IsShown(packet.instrument, chid & 0x7FFFu)) return true;
  if (packet.type == 2) {
    if (const auto* preview = As<qzPKT_PREVIEW>(packet, offsetof(qzPKT_PREVIEW, pcaState))) OnPreview(*preview);
  } else if (packet.type == 1) {
    if (const auto* lnc = As<qzPKT_LNC_PREVIEW>(packet, offsetof(qzPKT_LNC_PREVIEW, wave))) {
      if (lnc->freq != 0 && showsRawLnc) {
        char text[32];
        std::snprintf(text, sizeof text, " %.2fHz", lnc->freq / 1000.0);
        view_.ShowLineFrequency(text);
      }
      // The frequency above needs only the bytes before the wave; the wave itself is handed on
      // only when the packet holds the whole record.
      if (PacketBytes(packet) >= sizeof(qzPKT_LNC_PREVIEW)) view_.AddLncPreview(*lnc);
    }
  }
  return true;
}

void SinglePump::OnSpike(const qzPKT_SPIKE& spike, uint16_t type) {
  uint32_t unit = type;
  // During a hoop drag the unit the instrument gave is replaced by one from the hoops as they
  // stand now, so the displays follow the edit.
  if (hoopEditing && classifyWhileEditing && hoops) unit = display::ClassifyByHoops(*hoops, spike, spikeLength);
  if (unit != display::kNoiseUnit || filter.showNoise) {
    // Units 0 to 5 have their own filter bit; all higher numbers share one, which also keeps the
    // shift within the word.
    const uint32_t bit = unit <= 5 ? unit : display::kOtherUnitsBit;
    if ((filter.visibleUnits >> bit) & 1u) {
      // Restarting before the draw makes this spike the first of the new window: with 100 to show,
      // the 101st starts it.
      if (view_.AllUnitsDrawnCount() >= spikesToShow) view_.RestartAllUnitsWindow();
      view_.DrawSpike(0, spike, unit);
    }
    // The filter's unit bits do not matter here: a unit hidden in the all-units window still
    // reaches its own window and its intervals.
    if (unit >= 1 && unit <= 5) {
      view_.DrawSpike(int(unit), spike, unit);
      view_.AddInterval(int(unit), spike.header.time);
      idle_[unit] = kIdleCount;
    }
  }
  idle_[0] = kIdleCount;
  view_.AddFeaturePoint(spike.fPattern, unit);
}

void SinglePump::OnPreview(const qzPKT_PREVIEW& preview) {
  bool slowUpdate = false;
  // The counter starts at 50, so the 50th, 100th and so on preview is a slow update, across
  // channel switches too.
  if (--previewCounter_ == 0) {
    slowUpdate = true;
    previewCounter_ = kPreviewsPerSlowUpdate;
  }
  if (view_.StripShowsThreshold()) view_.SetStripThreshold(preview.autoThreshold);
  view_.SetWaveformsCollected(preview.pcaCollected);
  if (levelgate_.IsCollecting()) OnRmsReading(preview.energy);
  view_.AddPreview(preview, slowUpdate);
  const uint32_t mask = preview.unitMask;
  if (mask == 0) {
    // The first reading is taken whole, as 0 means no level yet; later ones count for 2 percent: a
    // level of 100 and a reading of 200 give 102.
    noiseLevel_ = noiseLevel_ == 0.0 ? double(preview.energy) : noiseLevel_ * 0.98 + double(preview.energy) * 0.02;
  } else if (mask & 0x7F) {
    if (envelopeMin_ == 0) {
      envelopeMin_ = preview.spikeMin;
      envelopeMax_ = preview.spikeMax;
    } else {
      // Each new value weighs one sixteenth: -160 followed by -320 gives (-2400 - 320) >> 4 =
      // -170.
      envelopeMin_ = (envelopeMin_ * 15 + preview.spikeMin) >> 4;
      envelopeMax_ = (envelopeMax_ * 15 + preview.spikeMax) >> 4;
    }
    noiseLevel_ *= 0.98;
  }
  if (slowUpdate) view_.SetDistribution(noiseLevel_, envelopeMin_, envelopeMax_);
}

void SinglePump::OnRmsReading(uint32_t energy) {
  if (view_.RmsCancelled()) {
    levelgate_.Stop();
    return;
  }
  levelgate_.AddSample(energy);
  // Kept before the step because a start or stop during it raises estimate_, and the comparison
  // afterwards shows that.
  const uint64_t estimate = estimate_;
  view_.RmsStep();
  // The step lets the window's messages through. The estimate ended there (the window
  // closed, another channel was chosen, a new estimate began) sends nothing: its
  // readings may be of a channel no longer shown, and too few for its noise.
  if (estimate != estimate_) return;
  // A cancel taken there: even after the last reading nothing is sent.
  if (view_.RmsCancelled()) {
    levelgate_.Stop();
    return;
  }
  if (levelgate_.IsCollecting()) return;
  if (const auto rms = levelgate_.ComputeRms()) view_.RmsFinished(*rms);
}

void SinglePump::OnHeartbeat() {
  if (requestCountdown_ == 0) {
    view_.RequestPreviews();
    requestCountdown_ = kHeartbeatsPerRequest;
  } else {
    --requestCountdown_;
  }
  for (int window = 0; window < 6; ++window) {
    uint32_t& countdown = idle_[size_t(window)];
    // A window at 0 has had no spike since the switch, so there is nothing to count.
    if (countdown == 0) continue;
    if (--countdown == 0) {
      view_.ClearIdleWindow(window);
      // Not left at 0: a window without spikes is cleared again every 100 heartbeats, until a
      // spike sets 500.
      countdown = kIdleRestart;
    }
  }
  view_.RefreshUnitMarks();
}

void SinglePump::OnConfiguration(const qzPKT_HEADER& packet) {
  const uint16_t type = packet.type;
  uint32_t word16 = 0, word20 = 0, word24 = 0;
  const bool has16 = ReadAt(packet, 16, word16);
  const bool has20 = ReadAt(packet, 20, word20);
  const bool has24 = ReadAt(packet, 24, word24);
  if (type == qzTYPE_HEARTBEAT) {
    if (channel_.system != 0 && packet.instrument == channel_.instrument) OnHeartbeat();
    return;
  }
  if (type >= 0x40 && type <= 0x4F) {
    const uint32_t steps = EchoSteps(type);
    // Comes before the channel check, because the list shows other channels as well.
    if (steps & kEchoRebuildList) view_.ScheduleChannelListRebuild();
    const auto* report = As<qzPKT_CHANINFO>(packet);
    if (!report || !IsShown(packet.instrument, report->chan)) return;
    view_.EchoChannelReport(*report, steps);
    return;
  }
  switch (type) {
    case qzTYPE_CHAN_SELECTION_REPORT:
    case qzTYPE_CHAN_SELECTION: {
      if (!has16 || word16 == 0 || word16 == qzNO_FOCUS) return;
      // The packet's instrument counts from 0 and this call takes it from 1.
      const uint32_t channel = qzGetSystemChan(packet.instrument + 1u, word16);
      if (channel != 0) view_.FollowSelection(channel);
      return;
    }
    case qzTYPE_SS_NOISE_BOUNDARY_REPORT:
      if (const auto* boundary = As<qzPKT_SS_NOISE_BOUNDARY>(packet))
        if (IsShown(packet.instrument, boundary->chan)) view_.UpdateNoiseBoundary(boundary->center, boundary->axes);
      return;
    case qzTYPE_SYSINFO_SPKLEN_REPORT:
      // A packet that holds the word at 20 also holds the one at 16, so one check covers both.
      if (has20) view_.ShowSpikeLengthReport(SpikeLengthText(word20, word16));
      return;
    case qzTYPE_SS_STATISTICS_REPORT:
      if (has24 && word24 == 1) view_.ReloadSpikeOptionsLater();
      return;
    case qzTYPE_FS_BASIS_REPORT:
      if (const auto* basis = As<qzPKT_FS_BASIS>(packet))
        if (IsShown(packet.instrument, basis->chan)) view_.SetBasisWaveforms(&basis->basis[0][0]);
      return;
    case qzTYPE_SS_RECALC_REPORT:
      if (has20 && word20 == 0 && (word16 == 0 || IsShown(packet.instrument, word16))) view_.SetBasisPending();
      return;
    case qzTYPE_FILTINFO_REPORT: view_.OnFilterReport(); return;
    case qzTYPE_FILECFG_REPORT:
      if (has16 && (word16 == 2 || word16 == 3)) view_.RecordingCheck();
      return;
    default: return;
  }
}

}  // namespace single
