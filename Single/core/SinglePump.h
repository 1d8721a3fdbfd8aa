#pragma once
// Single's packet pump without a window: every packet the ring reader hands over is
// matched to the shown channel and sent to the window's displays, and the running
// previews (noise level, envelope, preview requests, idle clearing, the RMS collection)
// are kept here. Packets name a channel by its instrument and its number within it; the
// shown channel is matched on both. Every field is read only within the packet's length.

#include "Single/display/core/HoopEditing.h"
#include "Single/display/core/Levelgate.h"
#include "Single/display/core/SpikeSelection.h"
#include "instlib/client/ReceiveRingReader.h"
#include "instlib/qzChanRecord.h"
#include "instlib/qzEventRecords.h"

#include <array>
#include <cstdint>
#include <string>

namespace single {

// The window's side of the pump. Spike windows: 0 the all-units window, 1..5 the units.
class ISingleView {
 public:
  virtual uint32_t AllUnitsDrawnCount() = 0;
  // The all-units window is full: re-sort the cache when asked, repaint with erase now.
  virtual void RestartAllUnitsWindow() = 0;
  virtual void DrawSpike(int window, const qzPKT_SPIKE& spike, uint32_t unit) = 0;
  virtual void AddInterval(int unit, uint64_t time) = 0;
  virtual void AddFeaturePoint(const float pattern[3], uint32_t unit) = 0;
  // An idle window is repainted with erase.
  virtual void ClearIdleWindow(int window) = 0;

  virtual bool StripShowsThreshold() = 0;
  virtual void SetStripThreshold(int32_t level) = 0;
  virtual void SetWaveformsCollected(uint32_t count) = 0;
  virtual void AddPreview(const qzPKT_PREVIEW& preview, bool slowUpdate) = 0;
  virtual void SetDistribution(double noiseLevel, int32_t low, int32_t high) = 0;
  virtual void AddLncPreview(const qzPKT_LNC_PREVIEW& preview) = 0;
  virtual void ShowLineFrequency(const std::string& text) = 0;

  // The RMS estimate: whether the progress window was cancelled, one step, the result.
  virtual bool RmsCancelled() = 0;
  virtual void RmsStep() = 0;
  virtual void RmsFinished(double rms) = 0;

  virtual void RequestPreviews() = 0;
  virtual void RefreshUnitMarks() = 0;
  // A report of the shown channel with the echo steps its type runs (ChannelEcho.h).
  virtual void EchoChannelReport(const qzPKT_CHANINFO& report, uint32_t steps) = 0;
  // A label or whole-channel report of any channel: the list is rebuilt a second later.
  virtual void ScheduleChannelListRebuild() = 0;
  // Another program selected a channel (system-wide); the window follows when it is
  // the first of its title and lists the channel.
  virtual void FollowSelection(uint32_t channel) = 0;
  virtual void UpdateNoiseBoundary(const float centre[3], const float axes[3][3]) = 0;
  virtual void ShowSpikeLengthReport(const std::string& text) = 0;
  // Sorting statistics changed the options: read them again a quarter second later.
  virtual void ReloadSpikeOptionsLater() = 0;
  virtual void SetBasisWaveforms(const float* interleaved) = 0;
  virtual void SetBasisPending() = 0;
  virtual void OnFilterReport() = 0;
  virtual void RecordingCheck() = 0;

 protected:
  ~ISingleView() = default;
};

// The shown channel: system-wide number, 0-based instrument and number within it.
struct ShownChannel {
  uint32_t system = 0;
  uint8_t instrument = 0;
  uint32_t local = 0;
};

class SinglePump : public instlib::client::IPacketSink {
 public:
  static constexpr uint32_t kIdleCount = 500;
  static constexpr uint32_t kIdleRestart = 100;
  static constexpr uint32_t kPreviewsPerSlowUpdate = 50;
  static constexpr uint32_t kHeartbeatsPerRequest = 25;

  explicit SinglePump(ISingleView& view) : view_(view) {}

  bool OnPacket(const qzPKT_HEADER& packet) override;

  // A channel switch: the running previews, countdowns and envelope start again (the
  // preview counter goes on).
  void SwitchTo(const ShownChannel& channel);
  const ShownChannel& Channel() const { return channel_; }

  // The display filter and what the window sets.
  display::HostFilter filter{0x7FFFFFFFu, false};
  uint32_t spikesToShow = 100;
  bool hoopEditing = false;     // a hoop is being dragged
  bool classifyWhileEditing = true;  // local classification during the drag
  bool showsRawLnc = false;     // the continuous tab shows "Raw/LNC"
  const display::HoopTable* hoops = nullptr;
  int spikeLength = 48;

  // The RMS estimate over the shown channel's next 100 previews. Each start and stop
  // begins another estimate: a reading whose step saw one knows its own has ended.
  void StartRmsEstimate() {
    ++estimate_;
    levelgate_.Start();
  }
  void StopRmsEstimate() {
    ++estimate_;
    levelgate_.Stop();
  }
  bool RmsCollecting() const { return levelgate_.IsCollecting(); }
  const Levelgate& RmsCollector() const { return levelgate_; }

  double NoiseLevel() const { return noiseLevel_; }
  int32_t EnvelopeMin() const { return envelopeMin_; }
  int32_t EnvelopeMax() const { return envelopeMax_; }
  uint32_t IdleCountdown(int window) const { return idle_[size_t(window)]; }

 private:
  void OnSpike(const qzPKT_SPIKE& spike, uint16_t type);
  void OnPreview(const qzPKT_PREVIEW& preview);
  void OnRmsReading(uint32_t energy);
  void OnConfiguration(const qzPKT_HEADER& packet);
  void OnHeartbeat();
  bool IsShown(uint8_t instrument, uint32_t local) const {
    return channel_.system != 0 && instrument == channel_.instrument && local == channel_.local;
  }

  ISingleView& view_;
  ShownChannel channel_;
  Levelgate levelgate_;
  uint64_t estimate_ = 0;
  uint32_t previewCounter_ = kPreviewsPerSlowUpdate;
  uint32_t requestCountdown_ = 0;
  std::array<uint32_t, 6> idle_{};
  double noiseLevel_ = 0;
  int32_t envelopeMin_ = 0;
  int32_t envelopeMax_ = 0;
};

// The spike-length label of a 0x11 report: "%.1f ms" of the length over the rate, "0.0 ms"
// for a rate of 0.
std::string SpikeLengthText(uint32_t samples, uint32_t rate);

}  // namespace single
