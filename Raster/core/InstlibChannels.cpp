/*
 * Answers the raster's channel queries by calling the qz library and reshaping its results. Calls
 * that return a status report success as 0, which becomes true here or lets the value through.
 * Where a getter returns a plain number and drops the status, its variables start at 0, so a call
 * that writes nothing reads as 0.
 */
#include "Raster/core/InstlibChannels.h"

#include "instlib/qzBuffers.h"
#include "instlib/qzChannels.h"
#include "instlib/qzGetters.h"
#include "instlib/qzSystemRecords.h"

#include <cstddef>
#include <cstring>

namespace raster {

uint32_t InstlibChannels::TotalChannels() const { return qzGetTotalChanCount(instance_); }

bool InstlibChannels::ChannelCaps(uint32_t c, uint32_t* caps) const { return qzGetChanCaps(c, caps, instance_) == 0; }
bool InstlibChannels::IsAnalogInput(uint32_t c) const { return qzIsChanAinp(c, instance_); }
bool InstlibChannels::IsFrontEnd(uint32_t c) const { return qzIsChanFrontEnd(c, instance_); }
bool InstlibChannels::IsAnalogInModule(uint32_t c) const { return qzIsChanAnalogIn(c, instance_); }
bool InstlibChannels::IsDigitalIn(uint32_t c) const { return qzIsChanDigitalIn(c, instance_); }
bool InstlibChannels::IsSerial(uint32_t c) const { return qzIsChanSerial(c, instance_); }
bool InstlibChannels::IsContinuous(uint32_t c) const { return qzIsChanContinuous(c, instance_); }
bool InstlibChannels::RawStreamEnabled(uint32_t c) const { return qzIsRawStreamEnabled(c, instance_); }
bool InstlibChannels::ContStreamEnabled(uint32_t c) const { return qzIsContStreamEnabled(c, instance_); }

// The library hands out filter and group together; only the group is passed on.
uint32_t InstlibChannels::SampleGroup(uint32_t c) const {
  uint32_t filter = 0, group = 0;
  qzGetAinpSampling(c, &filter, &group, instance_);
  return group;
}

uint32_t InstlibChannels::SpikeOptions(uint32_t c) const {
  uint32_t options = 0, filter = 0;
  qzGetAinpSpikeOptions(c, &options, &filter, instance_);
  return options;
}

// The library also reports a minimum, which is read into a local and dropped, so callers get the
// three maxima alone.
bool InstlibChannels::DisplayMaxima(uint32_t c, int32_t* cont, int32_t* spike, int32_t* lnc) const {
  int32_t min = 0;
  return qzGetAinpDisplay(c, &min, cont, spike, lnc, instance_) == 0;
}

uint32_t InstlibChannels::DinpOptions(uint32_t c) const {
  uint32_t options = 0, eop = 0;
  qzGetDinpOptions(c, &options, &eop, instance_);
  return options;
}

uint32_t InstlibChannels::DinpCaps(uint32_t c) const {
  uint32_t caps = 0;
  qzGetDinpCaps(c, &caps, instance_);
  return caps;
}

bool InstlibChannels::Scaling(uint32_t c, qzSCALING* scaling) const {
  return qzGetAinpScaling(c, scaling, instance_) == 0;
}

bool InstlibChannels::UnitDefined(uint32_t c, uint32_t unit) const { return qzIsUnitDefined(c, unit, instance_); }

// The length is bounded by the buffer, so a label that fills all 16 bytes without a terminating
// zero is still read correctly. A failed call gives an empty label.
std::string InstlibChannels::Label(uint32_t c) const {
  char label[16] = {};
  uint32_t flags = 0;
  int32_t position[4] = {};
  if (qzGetChanLabel(c, label, &flags, position, instance_) != 0) return {};
  return std::string(label, strnlen(label, sizeof label));
}

// The one query that goes by instrument alone, without the instance.
uint32_t InstlibChannels::InstrumentState(uint32_t instrument) const { return qzGetInstrumentState(instrument); }

// The record starts at idcode rather than at the start of the packet, so the buffer is shorter by
// that offset and the same offset is subtracted to find chancount. The count is copied with memcpy
// because a byte array need not be aligned for a 32-bit read. A failed call counts as 0 channels.
uint32_t InstlibChannels::InstrumentChannelCount(uint32_t instrument) const {
  uint8_t record[sizeof(qzPKT_PROCINFO) - offsetof(qzPKT_PROCINFO, idcode)] = {};
  if (qzGetProcInfo(instrument, record, instance_) != 0) return 0;
  uint32_t count = 0;
  std::memcpy(&count, record + offsetof(qzPKT_PROCINFO, chancount) - offsetof(qzPKT_PROCINFO, idcode), 4);
  return count;
}

// The list is cut to the reported length, but never beyond the 272 entries it has room for: a
// length of 32 leaves 32 entries, one of 300 leaves 272. A failed call gives an empty list.
std::vector<uint16_t> InstlibChannels::SampleGroupList(uint32_t instrument, uint32_t group) const {
  std::vector<uint16_t> list(272);
  uint32_t length = 0;
  if (qzGetSampleGroupList(instrument, group, &length, list.data(), instance_) != 0) return {};
  list.resize(std::min<size_t>(length, list.size()));
  return list;
}

bool InstlibChannels::StoredSelection(uint32_t instrument, qzPKT_CHAN_SELECTION* packet) const {
  return qzGetChanSelection(packet, instrument, instance_) == 0;
}

// The library counts analog inputs from 1 here, and a result of 0 is replaced by channel 1, so
// callers always get a nonzero channel number.
uint32_t InstlibChannels::FirstAnalogInChannel() const {
  const uint32_t first = qzGetNthAnalogInChan(1, instance_);
  return first ? first : 1;
}

}  // namespace raster
