#pragma once
// NTrode's packet pump without a window: spikes of the shown n-trode go to the spike
// window of their site and, as coincident features, to the pair plots; heartbeats of the
// first channel's instrument pace the preview requests and the idle repaints; channel
// reports of the sites reach the window; n-trode and label reports re-evaluate the
// n-trode a second later. A packet names its channel by instrument and number within
// it; the pump converts that to the system-wide number before any table is asked.

#include "nTrode/core/NTrodeModel.h"
#include "nTrode/core/PairFeatures.h"
#include "Single/display/core/SpikeSelection.h"
#include "instlib/client/ReceiveRingReader.h"
#include "instlib/qzChanRecord.h"
#include "instlib/qzEventRecords.h"

#include <array>
#include <cstdint>
#include <vector>

namespace ntrode {

// The window's side of the pump. Spike windows 0..3 by site.
class INTrodeView {
 public:
  virtual uint32_t DrawnCount(int window) = 0;
  // The window is full: repaint it with erase now.
  virtual void RestartWindow(int window) = 0;
  virtual void DrawSpike(int window, const qzPKT_SPIKE& spike, uint32_t unit) = 0;
  virtual void AddPlotPoints(const std::vector<PlotPoint>& points) = 0;
  // An idle window is repainted with erase.
  virtual void ClearIdleWindow(int window) = 0;
  virtual void RequestPreview() = 0;
  virtual void AddPreview(const qzPKT_PREVIEW& preview, bool gridMark) = 0;
  // Timer 0: the n-trode is evaluated again a second later.
  virtual void ScheduleReevaluation() = 0;
  // A report (types 0x40..0x4F) of the channel of spike window `window`.
  virtual void ApplyChannelReport(int window, const qzPKT_CHANINFO& report, uint16_t type) = 0;
  // A spike-length report: every window's spike range again.
  virtual void ReapplySpikeRanges() = 0;

 protected:
  ~INTrodeView() = default;
};

class NTrodePump : public instlib::client::IPacketSink {
 public:
  static constexpr uint32_t kIdleCount = 500;
  static constexpr uint32_t kIdleRestart = 100;
  static constexpr uint32_t kHeartbeatsPerRequest = 25;
  static constexpr uint32_t kSampleRate = 30000;

  NTrodePump(INTrodeView& view, unsigned instance) : view_(view), instance_(instance) {}

  bool OnPacket(const qzPKT_HEADER& packet) override;

  // The n-trode shown (number -1: none) with its sites' caches; the countdowns restart.
  void Show(const NTrodeMembers& members, const SiteCaches& caches);
  // The clicked channel becomes the first channel (its previews and heartbeats).
  void SetFirstChannel(uint32_t channel);
  uint32_t FirstChannel() const { return firstChannel_; }
  const NTrodeMembers& Shown() const { return members_; }
  const SiteCaches& Caches() const { return caches_; }
  ChannelPositions& Positions() { return positions_; }

  display::HostFilter filter{0x7FFFFFFFu, false};
  uint32_t spikeCount = 100;
  bool continuousShown = true;
  FeatureKind feature = FeatureKind::Peak;

  uint32_t PreviewCountdown() const { return previewCountdown_; }
  uint32_t IdleCountdown(int window) const { return idle_[size_t(window)]; }

 private:
  void OnSpike(const qzPKT_SPIKE& spike, uint32_t system);
  bool OnConfiguration(const qzPKT_HEADER& packet);
  void OnHeartbeat();
  void OnChannelReport(const qzPKT_HEADER& packet);
  // The system-wide channel of a packet's (instrument byte, channel id); 0 outside 1..596.
  uint32_t SystemChannel(uint8_t instrument, uint32_t local) const;

  INTrodeView& view_;
  unsigned instance_;
  NTrodeMembers members_;
  SiteCaches caches_{};
  EventPoints eventPoints_;
  ChannelPositions positions_;
  uint32_t firstChannel_ = 0;
  uint32_t previewCountdown_ = 0;
  std::array<uint32_t, kMaxSites> idle_{};
};

// Whether the re-evaluation must switch: the taken n-trode is another one, or the
// channels of the visible spike windows are no longer exactly its channels.
bool NeedsSwitch(int taken, const NTrodeMembers& shown, const NTrodeMembers& now);

}  // namespace ntrode
