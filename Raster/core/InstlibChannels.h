/*
 * Implements the raster's channel interface on top of the qz library, so that the model and the
 * commands can ask about channels without knowing the library. An object holds nothing but the
 * instance number and keeps no copy of any answer: each query goes to the library again, and a
 * changed configuration can show at the next call.
 */
#pragma once
// The raster's channels read from the attached instance's shared configuration.

#include "Raster/core/RasterChannels.h"

namespace raster {

class InstlibChannels : public IRasterChannels {
 public:
  explicit InstlibChannels(unsigned instance) : instance_(instance) {}
  uint32_t TotalChannels() const override;
  bool ChannelCaps(uint32_t channel, uint32_t* caps) const override;
  bool IsAnalogInput(uint32_t channel) const override;
  bool IsFrontEnd(uint32_t channel) const override;
  bool IsAnalogInModule(uint32_t channel) const override;
  bool IsDigitalIn(uint32_t channel) const override;
  bool IsSerial(uint32_t channel) const override;
  bool IsContinuous(uint32_t channel) const override;
  bool RawStreamEnabled(uint32_t channel) const override;
  bool ContStreamEnabled(uint32_t channel) const override;
  uint32_t SampleGroup(uint32_t channel) const override;
  uint32_t SpikeOptions(uint32_t channel) const override;
  bool DisplayMaxima(uint32_t channel, int32_t* cont, int32_t* spike, int32_t* lnc) const override;
  uint32_t DinpOptions(uint32_t channel) const override;
  uint32_t DinpCaps(uint32_t channel) const override;
  bool Scaling(uint32_t channel, qzSCALING* scaling) const override;
  bool UnitDefined(uint32_t channel, uint32_t unit) const override;
  std::string Label(uint32_t channel) const override;
  uint32_t InstrumentState(uint32_t instrument) const override;
  uint32_t InstrumentChannelCount(uint32_t instrument) const override;
  std::vector<uint16_t> SampleGroupList(uint32_t instrument, uint32_t group) const override;
  bool StoredSelection(uint32_t instrument, qzPKT_CHAN_SELECTION* packet) const override;
  uint32_t FirstAnalogInChannel() const override;

 private:
  // Set once by the constructor, which neither opens nor checks the instance; attaching to it is
  // left to the owner and has to come before the queries.
  unsigned instance_;
};

}  // namespace raster
