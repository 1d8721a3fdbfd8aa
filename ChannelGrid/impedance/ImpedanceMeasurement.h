#pragma once
// The data side of the impedance view: one measurement cell per grid channel, the
// configuration of the instruments for a collection, and the packet intake that feeds
// the 30 kS/s samples of the measured channels to their cells until the first measured
// channel holds 32,000 samples. A sample group lists at most 272 channels, so the
// channels of an instrument with more are measured in passes, one group after another.
//
// The wizard starts a collection by setting the measurement state to kCollecting and
// waits until it is no longer. Everything runs on the window's thread; the window
// answers what the measurement cannot do itself through IMeasurementWindow.

#include "ChannelGrid/core/GridChannels.h"
#include "ChannelGrid/impedance/GroupStability.h"
#include "ChannelGrid/impedance/ImpedanceCell.h"
#include "instlib/client/ReceiveRingReader.h"

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace impedance {

enum MeasurementState : uint32_t {
  kCollecting = 0,
  kIdle = 1,  // also: the collection is complete
  kHeadstageSwitchCheck = 2,
};

inline constexpr uint32_t kSampleGroup = 5;       // 30 kS/s
inline constexpr uint32_t kMeasuringPreset = 7;   // "250 Hz - 7.5 kHz  -  30 kS/s", group 5
inline constexpr uint32_t kReferencePreset = 6;   // "0.3 Hz - 7.5 kHz  -  30 kS/s", group 5
inline constexpr uint32_t kSimulatorRepeats = 200;  // the simulator's samples count this often
inline constexpr uint16_t kNoCell = 0xFFFF;

// What the measurement asks of its window.
class IMeasurementWindow {
 public:
  virtual ~IMeasurementWindow() = default;
  // A cell's pulse train is complete: call OnCollectionDone(channel) later (posted).
  virtual void PostCollectionDone(uint32_t channel) = 0;
  // Start (or restart) the cell's 3-second timer; it calls OnRearmTimer(channel).
  virtual void StartRearmTimer(uint32_t channel) = 0;
  // Redraw the cell now (values) or when convenient (constants).
  virtual void CellValuesChanged(uint32_t channel) = 0;
  virtual void CellConstantsChanged(uint32_t channel) = 0;
  // A channel record renamed the cell of `channel`.
  virtual void CellLabelChanged(uint32_t channel, const std::string& label) = 0;
  // Every 100th heartbeat: the highest receive-ring level since the last report (the
  // status bar shows it; level 3 is written to the log).
  virtual void ReportLoadLevel(unsigned highestLevel) = 0;
  // A channel-selection packet (0x62, 0xE2) of `size` bytes for the grid's selection.
  virtual void ApplySelection(const void* packet, std::size_t size) = 0;
  // Another program announced the electrode map `path`.
  virtual void MapAnnounced(const std::string& path) = 0;
  // The main program has gone: the window closes.
  virtual void MainProgramGone() = 0;
};

struct MeasurementSetup {
  bool patientCable = false;  // else headstage
  bool special = false;       // the program runs with the word "special"
  bool simulator = false;
  bool showRms = false;
};

class ImpedanceMeasurement : public instlib::client::IPacketSink, public ICellOwner {
 public:
  ImpedanceMeasurement(grid::GridChannels channels, const MeasurementSetup& setup, IMeasurementWindow& window);
  ~ImpedanceMeasurement() override;

  const grid::GridChannels& Channels() const { return channels_; }
  // The cell of `channel` (1-based); null for a channel without a cell.
  ImpedanceCell* Cell(uint32_t channel);
  const ImpedanceCell* Cell(uint32_t channel) const;

  uint32_t State() const { return state_; }
  void SetState(uint32_t state) { state_ = state; }
  // The grid's hold: cells take no samples while it is on.
  void SetHold(bool hold) { hold_ = hold; }
  bool OnHold() const override { return hold_; }

  uint32_t ReferenceChannel() const { return referenceChannel_; }
  uint32_t SecondReferenceChannel() const { return secondReferenceChannel_; }
  double MeasuredReferenceRms() const { return measuredReferenceRms_; }
  uint32_t PreviewCount() const { return previewCount_; }
  void ResetPreviewCount() { previewCount_ = 0; }

  // Sets the instruments up for a collection of `channel` (0: every grid channel). A
  // sample group lists at most 272 channels: an instrument with more is measured in
  // passes, the first of them set up here.
  void PrepareChannels(uint32_t channel);
  // Sets up the next pass: the channels of the last one leave sample group 5 and the
  // next ones still waiting join it. False, changing nothing, when none are waiting.
  bool PrepareNextPass();
  const std::vector<uint16_t>& MeasuredList(uint32_t instrument) const { return instruments_.at(instrument - 1).measured; }
  // The channels of the pass set up last, across the instruments.
  std::vector<uint32_t> PassChannels() const;
  // Every channel of the pass set up last has its impedance.
  bool PassMeasured() const;

  // The RMS of a channel's cell; the reference channel's becomes every cell's reference.
  double MeasureChannelRms(uint32_t channel);
  // The impedances of the channels of the pass set up last.
  void ComputeImpedances();
  void SetConstants(const Calibration& calibration);

  // The data thread's report (WM_USER): 0 new packets, 2 the main program has gone.
  void OnWait(int code);
  // One packet of `size` bytes; what it claims beyond `size` is never read.
  void HandlePacket(const void* packet, std::size_t size);

  // The window's messages to a cell.
  void OnCollectionDone(uint32_t channel);
  void OnRearmTimer(uint32_t channel);

  // The sample-position map: entry p names the cell index of the p-th sample position.
  const std::vector<uint16_t>& SampleMap() const { return sampleMap_; }
  uint32_t MappedCount() const { return mappedCount_; }

  // IPacketSink
  bool OnPacket(const qzPKT_HEADER& packet) override;
  bool OnDrainBegins(const instlib::client::DrainResult& plan) override;

 private:
  // ICellOwner
  uint32_t ChannelCount() const override { return channels_.total; }
  uint64_t PulseTimeOf(uint32_t channel) const override;
  bool Scaling(uint32_t channel, qzSCALING& scaling) const override;
  void PostCollectionDone(uint32_t channel) override { window_.PostCollectionDone(channel); }
  void StartRearmTimer(uint32_t channel) override { window_.StartRearmTimer(channel); }
  void ValuesChanged(uint32_t channel) override { window_.CellValuesChanged(channel); }
  void ConstantsChanged(uint32_t channel) override { window_.CellConstantsChanged(channel); }

  static bool CanSample(uint32_t channel);
  void PrepareInstrument(uint32_t instrument, uint32_t channel);
  void TakeNextGroup(uint32_t instrument);
  void OnGroupPacket(const qzPKT_HEADER& header, const int16_t* samples, uint32_t sampleCount);
  bool CheckGroupStable(const qzPKT_HEADER& header);
  void BuildSampleMap();
  void PrepareCollection();
  void DistributeSamples(const qzPKT_HEADER& header, const int16_t* samples, uint32_t sampleCount);
  bool CheckReferenceStable(const qzPKT_HEADER& header);
  void CollectReference(const qzPKT_HEADER& header, const int16_t* samples, uint32_t sampleCount);
  void EndCollectionWhenFull(const ImpedanceCell* cell);
  void FeedCell(uint16_t cellIndex, int16_t sample, uint64_t time);
  void OnConfigPacket(const qzPKT_HEADER& header, const void* packet, std::size_t size);
  void OnHeartbeat();
  void OnChannelRecord(const qzPKT_HEADER& header, const void* packet, std::size_t size);
  void OnPreview(const qzPKT_HEADER& header, const void* packet, std::size_t size);
  bool SpecialHeadstage() const { return setup_.special && !setup_.patientCable; }

  grid::GridChannels channels_;
  MeasurementSetup setup_;
  IMeasurementWindow& window_;
  std::vector<std::unique_ptr<ImpedanceCell>> cells_;  // index channel - 1; null without a cell
  GroupInstruments instruments_{};
  // Per instrument: the channels (local numbers) set up for measuring in no pass yet.
  std::array<std::vector<uint16_t>, grid::kInstruments> waiting_{};
  std::vector<uint16_t> sampleMap_;
  uint32_t mappedCount_ = 0;
  std::vector<double> scratch_;
  instlib::client::ReceiveRingReader reader_;

  uint32_t state_ = kIdle;
  bool hold_ = false;
  uint32_t referenceChannel_ = 125;
  uint32_t secondReferenceChannel_ = 123;
  double measuredReferenceRms_ = 0.0;
  uint32_t previewCount_ = 0;
  uint32_t heartbeatCountdown_;
  unsigned highestLevel_ = 0;
};

}  // namespace impedance
