#pragma once
// The writers' view of the configuration of the attached instance, read through the
// instrument library's getters and status buffer at the moment each file is created.

#include <string>

#include "File/writers/WriterSources.h"

namespace filewriters {

class InstanceConfig : public InstrumentConfig {
 public:
  // `programInstance` is the number given with --instance (it names the writing program
  // in the event files); library calls pass 0, which reaches the attached instance.
  // The user's "PCARule" setting of that instance ("Log PCA Coordinates on 'Record'" in
  // the main program's options) is read here, once: 1 switches the `.pca` side files on.
  explicit InstanceConfig(unsigned programInstance);

  unsigned InstanceNumber() const override { return programInstance_; }
  bool InstrumentRunning(unsigned instrument) const override;
  bool MultiInstrument() const override;
  uint32_t SystemFlags() const override;
  std::optional<uint32_t> SysFreq() const override;
  uint32_t SpikeLength() const override;
  unsigned ChannelTotal() const override;
  std::optional<ChannelView> Channel(unsigned chan) const override;
  std::optional<FilterDesc> Filter(unsigned proc, unsigned filter) const override;
  std::optional<GroupView> Group(unsigned proc, unsigned group) const override;
  std::optional<uint32_t> ProcessorChannelCount(unsigned proc) const override;
  std::vector<unsigned> DigitalInputs() const override;
  std::vector<unsigned> SerialInputs() const override;
  std::optional<VideoSource> Video() const override;
  std::optional<TrackObject> Track(unsigned id) const override;
  bool PcaEnabled() const override { return pcaEnabled_; }

  // Where the user's "PCARule" DWORD lives (per-user tree; 1 switches the side files on).
  static std::string PcaRuleKeyPath(unsigned programInstance);

 private:
  const unsigned programInstance_;
  const bool pcaEnabled_;
};

}  // namespace filewriters
