#pragma once
// What the raster reads of the instance's configuration. The program reads the shared
// configuration (InstlibChannels); tests give a small system of their own.

#include "instlib/qzChanRecord.h"
#include "instlib/qzMessageRecords.h"

#include <cstdint>
#include <string>
#include <vector>

namespace raster {

class IRasterChannels {
 public:
  virtual ~IRasterChannels() = default;
  virtual uint32_t TotalChannels() const = 0;  // N
  // False when the channel's record cannot be read.
  virtual bool ChannelCaps(uint32_t channel, uint32_t* caps) const = 0;
  virtual bool IsAnalogInput(uint32_t channel) const = 0;  // front end or analog-input module
  virtual bool IsFrontEnd(uint32_t channel) const = 0;
  virtual bool IsAnalogInModule(uint32_t channel) const = 0;
  virtual bool IsDigitalIn(uint32_t channel) const = 0;
  virtual bool IsSerial(uint32_t channel) const = 0;
  virtual bool IsContinuous(uint32_t channel) const = 0;
  virtual bool RawStreamEnabled(uint32_t channel) const = 0;
  virtual bool ContStreamEnabled(uint32_t channel) const = 0;
  virtual uint32_t SampleGroup(uint32_t channel) const = 0;
  virtual uint32_t SpikeOptions(uint32_t channel) const = 0;
  // The continuous, spike and line-noise display maxima.
  virtual bool DisplayMaxima(uint32_t channel, int32_t* cont, int32_t* spike, int32_t* lnc) const = 0;
  virtual uint32_t DinpOptions(uint32_t channel) const = 0;
  virtual uint32_t DinpCaps(uint32_t channel) const = 0;
  virtual bool Scaling(uint32_t channel, qzSCALING* scaling) const = 0;
  virtual bool UnitDefined(uint32_t channel, uint32_t unit) const = 0;
  virtual std::string Label(uint32_t channel) const = 0;
  // Instruments 1..3.
  virtual uint32_t InstrumentState(uint32_t instrument) const = 0;  // 3: running
  virtual uint32_t InstrumentChannelCount(uint32_t instrument) const = 0;
  virtual std::vector<uint16_t> SampleGroupList(uint32_t instrument, uint32_t group) const = 0;
  // The selection the main program keeps for the instrument; false when it has none.
  virtual bool StoredSelection(uint32_t instrument, qzPKT_CHAN_SELECTION* packet) const = 0;
  // The first analog-input (module) channel: front-end count + 1.
  virtual uint32_t FirstAnalogInChannel() const = 0;
};

constexpr uint32_t kInstrumentRunning = 3;

}  // namespace raster
