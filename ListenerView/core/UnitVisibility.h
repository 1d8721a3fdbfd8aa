#pragma once
// Which units of a channel the analysis programs list: sorted units that are
// defined (and unclassified spikes when asked) on channels that extract spikes, every
// unit of an analog input with "All Units", and the units an n-trode's feature spaces
// define for its channels.

#include <cstdint>

namespace listener {

constexpr uint32_t kUnitsPerChannel = 6;  // 0 unclassified, 1..5 sorted
constexpr uint32_t kFeatureSpaces = 6;

struct UnitListOptions {
  bool allUnits = false;
  bool unclassifiedUnits = false;
};

// What the rules ask of the instance's configuration (InstanceUnitConfig reads it).
class IUnitConfig {
 public:
  virtual ~IUnitConfig() = default;
  virtual bool SpikeExtraction(uint32_t channel) const = 0;
  virtual bool UnitDefined(uint32_t channel, uint32_t unit) const = 0;
  virtual bool AnalogInput(uint32_t channel) const = 0;
  virtual uint32_t NTrodeGroup(uint32_t channel) const = 0;  // 0: none
  // The n-trode's ellipse of `unit` (1..5) in the feature space is valid.
  virtual bool NTrodeUnitValid(uint32_t ntrode, uint32_t featureSpace, uint32_t unit) const = 0;
};

class InstanceUnitConfig : public IUnitConfig {
 public:
  explicit InstanceUnitConfig(unsigned instance = 0) : instance_(instance) {}
  bool SpikeExtraction(uint32_t channel) const override;
  bool UnitDefined(uint32_t channel, uint32_t unit) const override;
  bool AnalogInput(uint32_t channel) const override;
  uint32_t NTrodeGroup(uint32_t channel) const override;
  bool NTrodeUnitValid(uint32_t ntrode, uint32_t featureSpace, uint32_t unit) const override;

 private:
  unsigned instance_;
};

bool IsUnitShown(uint32_t channel, uint32_t unit, const UnitListOptions& options, const IUnitConfig& config);

}  // namespace listener
