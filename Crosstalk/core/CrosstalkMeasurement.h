#pragma once
// The data side of the crosstalk view: one crosstalk cell per grid channel, the
// instruments set up to sample every placed channel at 30 kS/s without a filter, the
// packet intake that collects 32,000 samples per channel, and the calculation of one
// channel at a time against all the others.
//
// Everything runs on the window's thread: the wizard starts a collection, waits until it
// has finished, then calculates channel by channel. The window answers what the
// measurement cannot do itself through ICrosstalkWindow.

#include "ChannelGrid/core/GridChannels.h"
#include "ChannelGrid/core/GridGeometry.h"
#include "ChannelGrid/impedance/GroupStability.h"
#include "Crosstalk/core/CrosstalkCell.h"
#include "instlib/client/ReceiveRingReader.h"

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace crosstalk {

inline constexpr uint32_t kSampleGroup = 5;         // 30 kS/s
inline constexpr uint32_t kCollectingPreset = 6;    // "0.3 Hz - 7.5 kHz  -  30 kS/s", no filter
inline constexpr uint32_t kSimulatorRepeats = 200;  // the simulator's samples count this often
inline constexpr uint32_t kPatientCableChannels = 96;

class ICrosstalkWindow {
 public:
  virtual ~ICrosstalkWindow() = default;
  // A cell's state or class changed: redraw it now.
  virtual void CellResultChanged(uint32_t channel) = 0;
  // A channel record renamed the channel.
  virtual void CellLabelChanged(uint32_t channel, const std::string& label) = 0;
  // Every 100th heartbeat: the highest receive-ring level since the last report.
  virtual void ReportLoadLevel(unsigned highestLevel) = 0;
  // A channel-selection packet (0x62, 0xE2) of `size` bytes.
  virtual void ApplySelection(const void* packet, std::size_t size) = 0;
  // Another program announced the electrode map `path`.
  virtual void MapAnnounced(const std::string& path) = 0;
  // The main program has gone.
  virtual void MainProgramGone() = 0;
};

// What the summary and the log count.
struct RunCounts {
  uint32_t tested = 0;             // cells measured
  uint32_t withCrosstalk = 0;      // of those, cells with crosstalk
  std::vector<uint32_t> channels;  // the channels with crosstalk, ascending
  bool cancelled = false;          // the run was cancelled before it finished
};

// One channel line of the report: its label and its partners' labels with their classes.
struct ReportChannel {
  std::string label;
  std::vector<std::pair<std::string, uint32_t>> partners;
};

class CrosstalkMeasurement : public instlib::client::IPacketSink {
 public:
  CrosstalkMeasurement(grid::GridChannels channels, bool simulator, ICrosstalkWindow& window);
  ~CrosstalkMeasurement() override;

  const grid::GridChannels& Channels() const { return channels_; }
  uint32_t Count() const { return channels_.total; }
  // The cell of channel index `index` (channel - 1); null for a channel without a cell.
  CrosstalkCell* CellAt(uint32_t index);
  const CrosstalkCell* CellAt(uint32_t index) const;

  // The grid's placement (index = channel - 1): only placed cells are measured.
  void SetPositions(const std::vector<grid::GridPos>& positions);
  bool IsPlaced(uint32_t index) const { return index < placed_.size() && placed_[index] && CellAt(index); }

  // Sets the running instruments up for a collection of every placed channel.
  void PrepareChannels();
  const std::vector<uint16_t>& MeasuredList(uint32_t instrument) const {
    return instruments_.at(instrument - 1).measured;
  }
  uint32_t GroupChannelCount() const { return groupChannelCount_; }

  bool CollectionFinished() const { return finished_; }
  void StartCollection() { finished_ = false; }
  // Gives up a collection that never completed (a time-out or a cancel).
  void AbandonCollection();

  // Every placed cell back to "not measured".
  void ClearResults();
  // The crosstalk of the cell at `index` against every other placed cell; the lower
  // cells' pairs were computed by their own calculation and are copied.
  void CalculateChannel(uint32_t index);

  // The counts over the first `tested` channel indices (the summary and the log).
  RunCounts Counts(uint32_t tested) const;
  // The report's channel lines: every measured cell, in index order.
  std::vector<ReportChannel> ReportChannels() const;
  std::string Label(uint32_t channel) const;

  // The data thread's report (WM_USER): 0 new packets, 2 the main program has gone.
  void OnWait(int code);
  // One packet of `size` bytes; what it claims beyond `size` is never read.
  void HandlePacket(const void* packet, std::size_t size);

  // IPacketSink
  bool OnPacket(const qzPKT_HEADER& packet) override;
  bool OnDrainBegins(const instlib::client::DrainResult& plan) override;

 private:
  void PrepareInstrument(uint32_t instrument);
  void OnGroupPacket(const qzPKT_HEADER& header, const int16_t* samples, uint32_t count);
  bool CheckGroupStable(const qzPKT_HEADER& header);
  void PrepareCollection();
  void DistributeSamples(const qzPKT_HEADER& header, const int16_t* samples, uint32_t count);
  void FinishCollection();
  void SetResult(CrosstalkCell& cell, uint32_t state, uint32_t crosstalkClass);
  void OnConfigPacket(const qzPKT_HEADER& header, const void* packet, std::size_t size);
  void OnHeartbeat();
  void OnChannelRecord(const qzPKT_HEADER& header, const void* packet, std::size_t size);

  grid::GridChannels channels_;
  bool simulator_;
  ICrosstalkWindow& window_;
  std::vector<std::unique_ptr<CrosstalkCell>> cells_;  // index channel - 1; null without a cell
  std::vector<bool> placed_;
  impedance::GroupInstruments instruments_{};
  uint32_t groupChannelCount_ = 0;
  bool finished_ = true;
  instlib::client::ReceiveRingReader reader_;
  uint32_t heartbeatCountdown_;
  unsigned highestLevel_ = 0;
};

}  // namespace crosstalk
