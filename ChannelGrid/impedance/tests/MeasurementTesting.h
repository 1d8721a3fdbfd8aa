#pragma once
// Instruments stored into a test instance for the impedance view's intake: front-end
// channels that can be sampled, analog inputs, the sample group 5 lists, and a window
// that records what the measurement asked of it.

#include "ChannelGrid/impedance/ImpedanceMeasurement.h"
#include "instlib/qzConfigImage.h"
#include "instlib/testing/TestInstance.h"

#include <string>
#include <utility>
#include <vector>

namespace impedance::testing {

class StoredInstruments {
 public:
  explicit StoredInstruments(instlib::testing::TestInstance& instance);
  // Instrument `proc` (the next one) with `frontEnd` front-end channels and `analog`
  // analog inputs after them, all able to be sampled; it runs.
  void Add(uint32_t proc, uint32_t frontEnd, uint32_t analog);
  // The instrument's sample group 5 list (local channel numbers) as it reports it.
  void SetGroup5(uint32_t proc, const std::vector<uint16_t>& list);
  // The instrument's report of its sample group 5 as it comes in the stream of packets.
  std::vector<uint8_t> Group5Report(uint32_t proc) const;
  qzPKT_CHANINFO& Chan(uint32_t system) { return cfg_->chaninfo[system - 1]; }
  qzCFGBUFF& Cfg() { return *cfg_; }

 private:
  instlib::testing::TestInstance& instance_;
  qzCFGBUFF* cfg_;
  uint32_t total_ = 0;
};

class RecordingWindow : public IMeasurementWindow {
 public:
  std::vector<uint32_t> collectionsDone;
  std::vector<std::pair<uint32_t, std::string>> labels;
  std::vector<unsigned> levels;
  std::vector<std::string> maps;
  std::vector<std::size_t> selections;
  bool gone = false;

  void PostCollectionDone(uint32_t channel) override { collectionsDone.push_back(channel); }
  void StartRearmTimer(uint32_t) override {}
  void CellValuesChanged(uint32_t) override {}
  void CellConstantsChanged(uint32_t) override {}
  void CellLabelChanged(uint32_t channel, const std::string& label) override { labels.emplace_back(channel, label); }
  void ReportLoadLevel(unsigned level) override { levels.push_back(level); }
  void ApplySelection(const void*, std::size_t size) override { selections.push_back(size); }
  void MapAnnounced(const std::string& path) override { maps.push_back(path); }
  void MainProgramGone() override { gone = true; }
};

// A sample-group packet of `samples` int16 values of instrument `proc`, group `group`.
std::vector<uint8_t> GroupPacket(uint32_t proc, const std::vector<int16_t>& samples, uint16_t group = 5,
                                 uint64_t time = 1000);

}  // namespace impedance::testing
