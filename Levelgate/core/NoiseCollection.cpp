/*
 * Turns preview packets into spike thresholds. Start empties the collectors and arms those of the
 * analog inputs; from then on OnPacket drives the work, heartbeats pacing the preview requests and
 * preview reports filling the collectors. stillCollecting_ counts the collectors not yet full. The
 * preview that brings it to 0 stops the collection, sends the thresholds and tells the view.
 */
#include "Levelgate/core/NoiseCollection.h"

#include "Levelgate/core/ThresholdLevels.h"
#include "instlib/qzChannels.h"
#include "instlib/qzInstance.h"
#include "instlib/qzGetters.h"
#include "instlib/qzSetters.h"

#include <algorithm>
#include <cstring>

namespace levelgate {

namespace {

// The energy word of a preview: the mean of the squared samples of its period.
constexpr size_t kEnergyOffset = offsetof(qzPKT_PREVIEW, energy);

}  // namespace

NoiseCollection::NoiseCollection(INoiseCollectionView& view)
    : view_(view), collectors_(qzGetTotalChanCount()) {}

// The channel total is read anew while collectors_ keeps its size from construction; the smaller
// of the two keeps channel - 1 inside the vector.
uint32_t NoiseCollection::ChannelsToVisit() const {
  return std::min<uint32_t>(qzGetTotalChanCount(), uint32_t(collectors_.size()));
}

unsigned NoiseCollection::Start() {
  previewRequests_ = true;
  collecting_ = true;
  // At 0 the next heartbeat sends a request at once.
  heartbeatCountdown_ = 0;
  // Readings of an earlier collection, also of channels that are no analog input now, go.
  std::fill(collectors_.begin(), collectors_.end(), Levelgate());
  stillCollecting_ = 0;
  for (uint32_t channel = 1; channel <= ChannelsToVisit(); ++channel) {
    if (!IsAnalogInput(channel)) continue;
    collectors_[channel - 1].Start();
    ++stillCollecting_;
  }
  view_.ProgressBegins(stillCollecting_);
  return stillCollecting_;
}

void NoiseCollection::Cancel() {
  cancelled_ = true;
  previewRequests_ = false;
  StopCollecting();
}

// Stopping keeps the readings: OnPreview calls this before ApplyNoiseThresholds computes each RMS
// from them.
void NoiseCollection::StopCollecting() {
  collecting_ = false;
  for (Levelgate& collector : collectors_) collector.Stop();
  stillCollecting_ = 0;
}

bool NoiseCollection::OnPacket(const qzPKT_HEADER& packet) {
  if (!(packet.chid & qzCHID_CONFIG)) return true;
  // Without the flag, 0 stands for the instrument as a whole, where heartbeats arrive, and other
  // numbers for the channel a preview describes.
  const uint32_t channel = packet.chid & ~uint32_t(qzCHID_CONFIG);
  if (channel == 0) {
    if (packet.type == qzTYPE_HEARTBEAT) OnHeartbeat();
    return true;
  }
  if (packet.type == qzTYPE_PREVIEW_REPORT && collecting_ && channel <= collectors_.size())
    return OnPreview(channel, packet);
  return true;
}

void NoiseCollection::OnHeartbeat() {
  if (!previewRequests_) return;
  if (heartbeatCountdown_ == 0) {
    qzRequestPreview(0, qzTYPE_PREVIEW_REQUEST);
    // 25 beats count down to 0 and the 26th asks again.
    heartbeatCountdown_ = kHeartbeatsPerRequest - 1;
  } else {
    --heartbeatCountdown_;
  }
}

bool NoiseCollection::OnPreview(uint32_t channel, const qzPKT_HEADER& packet) {
  Levelgate& collector = collectors_[channel - 1];
  // A preview too short to hold its energy word adds nothing.
  if (collector.IsCollecting() && qzPacketBytes(packet) >= kEnergyOffset + sizeof(uint32_t)) {
    uint32_t energy = 0;
    std::memcpy(&energy, reinterpret_cast<const uint8_t*>(&packet) + kEnergyOffset, sizeof energy);
    collector.AddSample(energy);
    // A collector stops itself on its last reading. The check above then shuts out its further
    // previews, so it is counted down once.
    if (!collector.IsCollecting()) --stillCollecting_;
    CountProgress();
  }
  if (stillCollecting_ > 0 || cancelled_) return true;
  previewRequests_ = false;
  StopCollecting();
  view_.ThresholdsSet(ApplyNoiseThresholds());
  return false;
}

void NoiseCollection::CountProgress() {
  // The old value is tested: from 2000, the 2001st reading finds 0 and steps the bar.
  if (progressCountdown_-- != 0) return;
  progressCountdown_ = kProgressStep;
  view_.StepProgress();
}

bool NoiseCollection::ApplyNoiseThresholds() {
  bool withoutSignal = false;
  for (uint32_t channel = 1; channel <= ChannelsToVisit(); ++channel) {
    // A collector that holds no readings (no analog input) has no RMS: passed over.
    const std::optional<double> rms = collectors_[channel - 1].ComputeRms();
    if (!rms) continue;
    if (*rms == 0) {
      withoutSignal = true;
      continue;
    }
    qzSCALING scaling{};
    if (qzGetAinpScaling(channel, &scaling) != qzRESULT_OK) continue;
    if (const std::optional<int32_t> level = NoiseThreshold(multiplier_, *rms, scaling))
      qzSetAinpSpikeThreshold(channel, *level);
  }
  return withoutSignal;
}

}  // namespace levelgate
