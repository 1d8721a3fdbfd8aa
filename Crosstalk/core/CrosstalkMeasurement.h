#pragma once
// The data side of the crosstalk view: one crosstalk cell per grid channel, the
// instruments set up to sample every placed channel at 30 kS/s without a filter, the
// packet intake that collects 32,000 samples per channel, and the calculation of one
// channel at a time against the others. A sample group lists at most 272 channels, so
// more are measured in passes (CrosstalkPasses.h): each pass collects the records of
// its channels at the same time and correlates the pairs the plan gives it.
//
// Everything runs on the window's thread: the wizard starts a collection, waits until it
// has finished, then calculates the pass channel by channel, and goes on with the next
// pass. The window answers what the measurement cannot do itself through
// ICrosstalkWindow.

#include "ChannelGrid/core/GridChannels.h"
#include "ChannelGrid/core/GridGeometry.h"
#include "ChannelGrid/impedance/GroupStability.h"
#include "Crosstalk/core/CrosstalkCell.h"
#include "Crosstalk/core/CrosstalkPasses.h"
#include "instlib/client/ReceiveRingReader.h"
#include "instlib/qzLimits.h"

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace crosstalk {

inline constexpr uint32_t kSampleGroup = 5;         // 30 kS/s
inline constexpr uint32_t kCollectingPreset = 6;    // "0.3 Hz - 7.5 kHz  -  30 kS/s", no filter
inline constexpr uint32_t kNotSampledPreset = 0;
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
  uint32_t tested = 0;                // cells measured
  uint32_t withCrosstalk = 0;         // of those, cells with crosstalk
  std::vector<uint32_t> channels;     // the channels with crosstalk, ascending
  std::vector<uint32_t> notMeasured;  // placed channels the run did not measure, ascending
  uint32_t notWhole = 0;              // impedance::RecordBreak bits: why passes were given up
  bool cancelled = false;             // the run was cancelled before it finished
};

// One channel line of the report: its label and its partners' labels with their
// classes, or a channel of the grid that was not measured.
struct ReportChannel {
  std::string label;
  std::vector<std::pair<std::string, uint32_t>> partners;
  bool measured = true;
};

class CrosstalkMeasurement : public instlib::client::IPacketSink {
 public:
  // `groupChannels`: what one sample group lists (tests make it smaller to run many passes).
  CrosstalkMeasurement(grid::GridChannels channels, bool simulator, ICrosstalkWindow& window,
                       uint32_t groupChannels = qzMAX_GROUP_CHANS);
  ~CrosstalkMeasurement() override;

  const grid::GridChannels& Channels() const { return channels_; }
  uint32_t Count() const { return channels_.total; }
  // The cell of channel index `index` (channel - 1); null for a channel without a cell.
  CrosstalkCell* CellAt(uint32_t index);
  const CrosstalkCell* CellAt(uint32_t index) const;

  // The grid's placement (index = channel - 1): only placed cells are measured.
  void SetPositions(const std::vector<grid::GridPos>& positions);
  bool IsPlaced(uint32_t index) const { return index < placed_.size() && placed_[index] && CellAt(index); }

  // Sets the running instruments up for a collection of every placed channel that can
  // be sampled: the plan of passes is made and its first pass set up.
  void PrepareChannels();
  // Sets up the next pass: the channels of the last one that it does not hold leave
  // sample group 5 before its new ones join. False, changing nothing, after the last.
  bool PrepareNextPass();
  uint32_t PassCount() const { return plan_.PassCount(); }
  // The pass set up last (the one collecting, or to collect).
  uint32_t CollectingPass() const { return collectingPass_; }
  // The channel indices the pass collected last calculates, ascending.
  std::vector<uint32_t> CollectedChannels() const { return plan_.Channels(collectedPass_); }
  // Per instrument: the local channels of the pass set up last, in sample-group order.
  const std::vector<uint16_t>& MeasuredList(uint32_t instrument) const {
    return instruments_.at(instrument - 1).measured;
  }
  uint32_t GroupChannelCount() const { return groupChannelCount_; }

  bool CollectionFinished() const { return finished_; }
  void StartCollection() { finished_ = false; }
  // Gives up a collection that never completed (a time-out or a cancel): its channels
  // stay "not measured", and what broke its records counts as the run's reason.
  void AbandonCollection();
  // What broke a record of the pass set up last (impedance::RecordBreak bits). A record
  // is taken only from whole data: a record that breaks is started again, so a pass ends
  // with whole records or not at all.
  uint32_t PassBreaks() const { return passBreaks_; }

  // Every placed cell back to "not measured", without pairs.
  void ClearResults();
  // The part of the crosstalk of the cell at `index` that the pass collected last
  // gives: its pairs with the higher channels the pass correlates. In the last pass that
  // holds it, its lower partners' pairs (computed by their own calculations) are copied
  // and it gets its result. Without a prepared collection, one pass holds every placed
  // cell.
  void CalculateChannel(uint32_t index);

  // The counts over the first `tested` channel indices (the summary and the log).
  RunCounts Counts(uint32_t tested) const;
  // The report's channel lines: every placed cell, measured or not, in index order.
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
  std::vector<uint32_t> QuietAndListInstrument(uint32_t instrument);
  static bool CanSample(uint32_t channel);
  void SetUpPass(uint32_t pass);
  void ConcludeChannel(CrosstalkCell& cell, uint32_t index);
  void OnGroupPacket(const qzPKT_HEADER& header, const int16_t* samples, uint32_t count);
  void BreakRecordWhereNotWhole(const qzPKT_HEADER& header);
  bool SimulatedSamplesChanged(uint32_t instrument, const int16_t* samples, uint32_t count);
  void OnGroupReport(const qzPKT_HEADER& header, const void* packet, std::size_t size);
  bool CheckGroupStable(const qzPKT_HEADER& header, bool tickBegins);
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
  uint32_t groupChannels_;
  std::vector<std::unique_ptr<CrosstalkCell>> cells_;  // index channel - 1; null without a cell
  std::vector<bool> placed_;
  impedance::GroupInstruments instruments_{};
  PassPlan plan_;
  uint32_t collectingPass_ = 0;
  uint32_t collectedPass_ = 0;
  uint32_t groupChannelCount_ = 0;
  bool finished_ = true;
  uint32_t passBreaks_ = 0;
  uint32_t runBreaks_ = 0;  // of the passes the run gave up
  // With the simulator: per instrument, the samples of its last group packet.
  std::array<std::vector<int16_t>, grid::kInstruments> simulatedLast_;
  instlib::client::ReceiveRingReader reader_;
  uint32_t heartbeatCountdown_;
  unsigned highestLevel_ = 0;
};

}  // namespace crosstalk
