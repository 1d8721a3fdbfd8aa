#pragma once
// A grid for cells under test: the neighbours' pulse times, the channel's scaling and
// what the cells posted, with nothing of an instance.

#include "ChannelGrid/impedance/ImpedanceCell.h"

#include <map>
#include <vector>

namespace impedance::testing {

class FakeCellOwner : public ICellOwner {
 public:
  bool hold = false;
  uint32_t channels = 128;
  std::map<uint32_t, uint64_t> pulseTimes;
  bool scalingKnown = true;
  qzSCALING scaling{-32764, 32764, -8191, 8191, 1, "uV"};
  std::vector<uint32_t> collectionsDone;
  std::vector<uint32_t> timersStarted;
  uint32_t valuesChanged = 0;

  bool OnHold() const override { return hold; }
  uint32_t ChannelCount() const override { return channels; }
  uint64_t PulseTimeOf(uint32_t channel) const override {
    const auto found = pulseTimes.find(channel);
    return found == pulseTimes.end() ? 0 : found->second;
  }
  bool Scaling(uint32_t, qzSCALING& out) const override {
    out = scaling;
    return scalingKnown;
  }
  void PostCollectionDone(uint32_t channel) override { collectionsDone.push_back(channel); }
  void StartRearmTimer(uint32_t channel) override { timersStarted.push_back(channel); }
  void ValuesChanged(uint32_t) override { ++valuesChanged; }
  void ConstantsChanged(uint32_t) override {}
};

}  // namespace impedance::testing
