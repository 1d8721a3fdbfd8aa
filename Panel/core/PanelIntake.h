#pragma once
// The panel's packet pump: spikes handed to their cells the moment they are read, the
// clear timer and the load report counted in the clock instrument's heartbeats, channel
// reports (display maximum, enabled state, label, n-trode), the spike length, channel
// selections and map-file announcements. Every field is read within the packet's bytes.

#include "ChannelGrid/core/GridChannels.h"
#include "instlib/client/ReceiveRingReader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace panel {

// What the pump asks of the view. Channels are 1-based system channels with a cell.
class IPanelHost {
 public:
  virtual ~IPanelHost() = default;
  virtual void DrawSpike(uint32_t channel, const void* packet, std::size_t size) = 0;
  // The clear period ran out: every cell empties.
  virtual void ClearCells() = 0;
  // Once a second: the worst ring level since the last report.
  virtual void ReportLoad(unsigned worstLevel) = 0;
  virtual void LogCriticalLoad() = 0;
  virtual void ChannelScaleChanged(uint32_t channel, int32_t dispMax) = 0;
  virtual void UpdateScaleDisplay() = 0;
  virtual void ChannelEnabled(uint32_t channel, bool enabled) = 0;
  virtual void ChannelLabel(uint32_t channel, const std::string& label) = 0;
  virtual void ChannelNTrode(uint32_t channel, uint32_t group) = 0;
  virtual void ApplySelection(const void* packet, std::size_t size) = 0;
  virtual void SpikeLengthChanged(uint32_t length) = 0;
  // The name is a copy: it outlives the ring slot.
  virtual void MapAnnounced(const std::string& name) = 0;
  // The main program has gone.
  virtual void MainProgramGone() = 0;
};

// Clear periods of the tool bar's list, in its order; the fifth entry is "Never".
constexpr int kClearPeriods[] = {2, 5, 10, 20};
constexpr int kClearNeverEntry = 4;
constexpr int kHeartbeatsPerSecond = 100;

class PanelIntake : public instlib::client::IPacketSink {
 public:
  // `clockInstrument`: the 0-based instrument whose heartbeats count, -1 for none.
  PanelIntake(grid::GridChannels channels, std::vector<int32_t> dispMax, std::vector<uint32_t> ntrode,
              int clockInstrument, IPanelHost& host);

  // The data thread's code: 0 new packets (drains the ring), 2 the main program gone.
  void OnWait(int code);
  // One packet of `size` bytes (tests and the fuzz target feed these directly).
  void HandlePacket(const void* packet, std::size_t size);
  bool OnPacket(const qzPKT_HEADER& packet) override;
  // A drain began at ring level `level`.
  void NoteLevel(unsigned level) { worstLevel_ = std::max(worstLevel_, level); }

  // The clear-period list's choice: the next heartbeat starts the new period.
  void ChooseClearEntry(int entry);
  // The stored settings: the period in seconds (at least 1) and whether the timer runs.
  void SetClearTimer(int periodSeconds, bool on);
  int ClearPeriod() const { return clearPeriod_; }
  bool ClearTimerOn() const { return clearTimerOn_; }
  int ClearCountdown() const { return clearCountdown_; }
  unsigned WorstLevel() const { return worstLevel_; }
  int ClockInstrument() const { return clockInstrument_; }

  const grid::GridChannels& Channels() const { return channels_; }
  int32_t DispMax(uint32_t channel) const;
  uint32_t NTrode(uint32_t channel) const;
  // The system channel of (instrument byte, channel within it); 0 for none.
  uint32_t SystemChan(uint32_t instrumentByte, uint32_t local) const;

 private:
  void OnHeartbeat();
  void OnChannelReport(const void* packet, std::size_t size, uint16_t type);

  grid::GridChannels channels_;
  std::vector<int32_t> dispMax_;
  std::vector<uint32_t> ntrode_;
  int clockInstrument_;
  IPanelHost& host_;
  instlib::client::ReceiveRingReader reader_;
  int clearPeriod_ = 5;
  bool clearTimerOn_ = true;
  int clearCountdown_ = kHeartbeatsPerSecond;
  int statusCountdown_ = kHeartbeatsPerSecond;
  unsigned worstLevel_ = 0;
};

// The first running instrument (0-based), -1 when none runs.
int FindClockInstrument(const grid::GridChannels& channels);

}  // namespace panel
