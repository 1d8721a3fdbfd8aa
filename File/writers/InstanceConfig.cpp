/*
 * Turns the instrument library's C-style getters into the optional values and views that the file
 * writers work with. Queries go to the library afresh; only the instance number and the PCA
 * setting are kept from construction. The getters signal success with 0, and a failed one becomes
 * an empty optional, a zero or a field left at its default, depending on the method. Counts and
 * system flags come from the status buffer instead, and a null buffer reads as zero or false.
 */
#include "File/writers/InstanceConfig.h"

#include <cstring>

#include "instlib/qzBuffers.h"
#include "instlib/qzChannels.h"
#include "instlib/qzGetters.h"
#include "instlib/qzInstance.h"
#include "instlib/qzStatusBuffer.h"
#include "platform/kernel/Registry.h"

namespace filewriters {

namespace {

// May be null, so callers test the result before they read a count or flag through it.
const qzSTATUSBUFF* Status() { return qzGetStatusBuffer(0); }

Scaling ToScaling(const qzSCALING& s) {
  Scaling out;
  out.digmin = s.digmin;
  out.digmax = s.digmax;
  out.anamin = s.anamin;
  out.anamax = s.anamax;
  out.anagain = s.anagain;
  // The unit is copied over the full width of the destination and no terminator is added, so
  // readers must bound it by the array size.
  std::memcpy(out.unit.data(), s.anaunit, out.unit.size());
  return out;
}

FilterDesc ToFilter(const qzFILTDESC& f) {
  return {f.hpfreq, f.hporder, f.hptype, f.lpfreq, f.lporder, f.lptype};
}

// N comes from the destination, so the source must hold at least N bytes. No terminator is added.
template <size_t N>
void CopyText(std::array<char, N>& out, const char* text) {
  std::memcpy(out.data(), text, N);
}

// The channels of one kind, as many as the status buffer counts of it.
std::vector<unsigned> ChannelsOfKind(uint32_t qzCHANCOUNTS::*count, uint32_t (*nth)(uint32_t, unsigned)) {
  std::vector<unsigned> out;
  const qzSTATUSBUFF* status = Status();
  const uint32_t total = status ? qzReadChanCounts(status).*count : 0;
  // The library numbers these channels from 1. A channel number of 0 is skipped, so the result can
  // be shorter than the count.
  for (uint32_t n = 1; n <= total; ++n)
    if (uint32_t chan = nth(n, 0)) out.push_back(chan);
  return out;
}

bool PcaRuleSet(unsigned programInstance) {
  const auto rule =
      platform::RegistryTree::CurrentUser().QueryDword(InstanceConfig::PcaRuleKeyPath(programInstance), "PCARule");
  // A missing value and any number other than 1 both leave the side files off.
  return rule && *rule == 1;
}

}  // namespace

InstanceConfig::InstanceConfig(unsigned programInstance)
    : programInstance_(programInstance), pcaEnabled_(PcaRuleSet(programInstance)) {}

// Instance 0 uses the Settings key itself; instance 2 uses Settings\Instance2 beneath it.
std::string InstanceConfig::PcaRuleKeyPath(unsigned programInstance) {
  std::string section = "Settings";
  if (programInstance != 0) section += "\\Instance" + std::to_string(programInstance);
  return "Software\\Veltrane\\Nexora\\" + section;
}

bool InstanceConfig::InstrumentRunning(unsigned instrument) const {
  return qzGetInstrumentState(instrument) == qzINSTRUMENT_RUNNING;
}

bool InstanceConfig::MultiInstrument() const {
  const qzSTATUSBUFF* status = Status();
  return status && qzIsMultiInstrument(status);
}

uint32_t InstanceConfig::SystemFlags() const {
  const qzSTATUSBUFF* status = Status();
  return status ? qzGetSystemFlags(status) : 0;
}

// Empty rather than 0 on failure, so that the caller chooses its own fallback rate.
std::optional<uint32_t> InstanceConfig::SysFreq() const {
  uint32_t freq = 0;
  if (qzGetSysFreq(&freq) != 0) return std::nullopt;
  return freq;
}

uint32_t InstanceConfig::SpikeLength() const {
  uint32_t length = 0;
  return qzGetSpikeLength(&length, nullptr, nullptr) == 0 ? length : 0;
}

unsigned InstanceConfig::ChannelTotal() const {
  const qzSTATUSBUFF* status = Status();
  return status ? qzReadChanCounts(status).total : 0;
}

std::optional<ChannelView> InstanceConfig::Channel(unsigned chan) const {
  qzPKT_CHANINFO info;
  // Only this failure means there is no channel; the later getters may fail one by one without
  // losing the view.
  if (qzGetChanInfo(chan, &info) != 0) return std::nullopt;
  ChannelView v;
  v.instrument = info.header.instrument;
  v.bank = info.bank;
  v.term = info.term;
  CopyText(v.label, info.label);
  // Each field is read as its own getter gives it: a capability the channel lacks leaves
  // the field at its default.
  uint32_t spkcaps = 0;
  if (qzGetAinpSpikeCaps(chan, &spkcaps) == 0) v.spikeCaps = spkcaps;
  qzHOOP hoops[5][4];
  if (qzGetAinpSpikeHoops(chan, hoops) == 0) {
    v.hasHoops = true;
    // Of the four hoops of each unit only the first one's valid mark is kept.
    for (int unit = 0; unit < 5; ++unit) v.firstHoopValid[unit] = hoops[unit][0].valid;
  }
  int32_t level = 0;
  if (qzGetAinpSpikeThreshold(chan, &level) == 0) v.thresholdLevel = level;
  uint32_t spkfilter = 0, smpfilter = 0;
  if (qzGetAinpSpikeOptions(chan, nullptr, &spkfilter) == 0) v.spikeFilter = spkfilter;
  if (qzGetAinpSampling(chan, &smpfilter, nullptr) == 0) v.sampleFilter = smpfilter;
  qzSCALING physical, user;
  qzFILTDESC hardware;
  // One call supplies both the physical scaling and the hardware filter, so the two are set or
  // left at their defaults together.
  if (qzGetAinpCaps(chan, nullptr, &physical, &hardware) == 0) {
    v.physical = ToScaling(physical);
    v.hardwareFilter = ToFilter(hardware);
  }
  if (qzGetAinpScaling(chan, &user) == 0) v.user = ToScaling(user);
  uint32_t dinpopts = 0;
  if (qzGetDinpOptions(chan, &dinpopts, nullptr) == 0) v.dinpOptions = dinpopts;
  return v;
}

std::optional<FilterDesc> InstanceConfig::Filter(unsigned proc, unsigned filter) const {
  qzFILTDESC desc;
  if (qzGetFilterDesc(proc, filter, &desc) != 0) return std::nullopt;
  return ToFilter(desc);
}

std::optional<GroupView> InstanceConfig::Group(unsigned proc, unsigned group) const {
  GroupView view;
  char label[16];
  uint32_t period = 0, length = 0;
  uint16_t list[qzMAX_GROUP_CHANS];
  // Both queries must succeed: a group with a label but no channel list is reported as empty.
  if (qzGetSampleGroupInfo(proc, group, label, &period, nullptr) != 0) return std::nullopt;
  if (qzGetSampleGroupList(proc, group, &length, list) != 0) return std::nullopt;
  CopyText(view.label, label);
  view.period = period;
  // The length is cut to the array size so that the copy below cannot run past the end of the
  // list.
  if (length > qzMAX_GROUP_CHANS) length = qzMAX_GROUP_CHANS;
  view.channels.assign(list, list + length);
  return view;
}

std::optional<uint32_t> InstanceConfig::ProcessorChannelCount(unsigned proc) const {
  qzPKT_PROCINFO record;
  // The getter receives the address of idcode, not the start of the record, so only fields from
  // there on may be relied on.
  if (qzGetProcInfo(proc, &record.idcode) != 0) return std::nullopt;
  return record.chancount;
}

std::vector<unsigned> InstanceConfig::DigitalInputs() const {
  return ChannelsOfKind(&qzCHANCOUNTS::digitalIn, qzGetNthDigitalInChan);
}

std::vector<unsigned> InstanceConfig::SerialInputs() const {
  return ChannelsOfKind(&qzCHANCOUNTS::serial, qzGetNthSerialChan);
}

std::optional<VideoSource> InstanceConfig::Video() const {
  VideoSource video;
  char name[16];
  uint32_t rate = 0;
  if (qzGetVideoSource(name, &rate, 1) != 0) return std::nullopt;
  CopyText(video.name, name);
  // The rate arrives as an integer that carries the bits of a float, so the bytes are copied and
  // not converted: 0x41F00000 becomes 30.0.
  std::memcpy(&video.framesPerSecond, &rate, 4);
  return video;
}

std::optional<TrackObject> InstanceConfig::Track(unsigned id) const {
  TrackObject track;
  char name[16];
  if (qzGetTrackObj(name, &track.type, &track.points, id) != 0) return std::nullopt;
  CopyText(track.name, name);
  return track;
}

}  // namespace filewriters
