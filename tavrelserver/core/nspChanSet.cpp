// Channel set requests (0xC0 to 0xCF): 0xC0 performs every part in order, each other type
// its own part. Every value that indexes something (an n-trode, a channel, a hoop time)
// is checked first; a part whose values do not hold keeps the stored ones. Per-lane
// settings of the signal chain apply to the 272 analog lanes only.

#include "tavrelserver/core/nspAinpProc.h"
#include "tavrelserver/core/nspAnalogOut.h"
#include "tavrelserver/core/nspDefaults.h"
#include "tavrelserver/core/nspDigitalOut.h"
#include "tavrelserver/core/nspDinpProc.h"
#include "tavrelserver/core/nspImage.h"
#include "tavrelserver/core/nspLog.h"
#include "tavrelserver/core/nspParams.h"
#include "tavrelserver/core/nspSerialProcFunc.h"
#include "tavrelserver/core/nspServer.h"
#include "tavrelserver/core/nspServerInternal.h"
#include "tavrelserver/core/nspSpikeProc.h"
#include "tavrelserver/core/nspTransport.h"
#include "tavrelserver/host/nspHost.h"

#include <cstddef>
#include <cstring>

namespace {

// These option bits must equal kTimed and kTriggered in nspDigitalOut.cpp, because Level there
// reads the options that DigitalOutputOptions stores here.
constexpr uint32_t kDoutTimed = 0x40000;
constexpr uint32_t kDoutTriggered = 0x80000;
constexpr uint32_t kDoutSpikeUnits = 0x3F000000;  // bits 24..29: units 0..5
constexpr uint32_t kReferenceBits = qzAINPOPT_REFELEC_CONT | qzAINPOPT_REFELEC_SPIKE;

// Holds references to the request packet and the stored record, so it must not outlive the
// NspChannelSet call that builds it. Parts read the request and change the record in place.
struct ChannelSet {
  const qzPKT_CHANINFO& request;
  qzPKT_CHANINFO& record;
  int index;  // 0-based channel index
  bool lane() const { return index < NSP_LANES; }
};

// The range is half open. A kind with a count of 0 matches no index, which matters because its
// first index then equals the first index of the next kind.
bool InKind(int index, int32_t first, int32_t count) { return index >= first && index < first + count; }

// Returns nothing, so a part can leave with "return Refused(...)". It only counts and logs the
// refusal, with the 1-based channel number; keeping the stored values depends on the part checking
// before it writes.
void Refused(const char* part, int index) {
  ++g_nRefusedRequests;
  lprintf(false, "Channel %d: %s out of range, kept\n", index + 1, part);
}

// The lane leaves the n-trode it was in before it joins the new one, so it is never left
// in two; a lane the new n-trode has no room for belongs to none.
void NTrodeGroup(const ChannelSet& set) {
  const uint32_t group = set.request.spkgroup;
  if (group > NSP_NTRODES) return Refused("n-trode", set.index);
  // Channels beyond the lanes are not passed to updateChanNtrode; for them the group number is
  // only recorded.
  if (!set.lane()) {
    set.record.spkgroup = group;
    return;
  }
  // A request for the current n-trode changes nothing, so the lane does not give up its place and
  // then have to win it back.
  if (group == set.record.spkgroup) return;
  // Membership and record are both cleared before the join is tried. If updateChanNtrode then
  // reports no room, the record already says 0 and agrees with the membership.
  updateChanNtrode(set.index, 0);
  set.record.spkgroup = 0;
  if (group == 0) return;
  if (updateChanNtrode(set.index, group)) set.record.spkgroup = group;
  else Refused("n-trode with four members", set.index);
}

void DisplayRanges(const ChannelSet& set) {
  set.record.smpdispmin = set.request.smpdispmin;
  set.record.smpdispmax = set.request.smpdispmax;
  set.record.spkdispmax = set.request.spkdispmax;
  set.record.lncdispmax = set.request.lncdispmax;
}

void Label(const ChannelSet& set) {
  memcpy(set.record.label, set.request.label, sizeof set.record.label);
  set.record.userflags = set.request.userflags;
}

// Every hoop in use must lie inside the spike waveform.
void Hoops(const ChannelSet& set) {
  // With the default spikelen of 48, a hoop time of 47 is accepted and 48 is refused. Hoops that
  // are not marked valid are not checked.
  const uint32_t length = nspmem->sysinfo.spikelen;
  // The whole set is checked before anything is copied, so one bad hoop leaves all the stored
  // hoops as they were.
  for (const auto& unit : set.request.spkhoops)
    for (const qzHOOP& hoop : unit)
      if (hoop.valid && (hoop.time < 0 || uint32_t(hoop.time) >= length)) return Refused("hoop time", set.index);
  memcpy(set.record.spkhoops, set.request.spkhoops, sizeof set.record.spkhoops);
  // Under hoop sorting a unit counts as valid exactly when its first hoop is valid, so the unit
  // mapping flags are derived again from the hoops just stored.
  if ((set.record.spkopts & qzSPKOPT_SORT_MASK) == qzSPKOPT_SORT_HOOPS)
    for (int unit = 0; unit < int(qzMAX_UNITS); ++unit)
      set.record.unitmapping[unit].valid = set.record.spkhoops[unit][0].valid;
}

void DigitalInputOptions(const ChannelSet& set) {
  // The count is tested as well as the index. A kind with no channels still has a first index, and
  // that index then belongs to the following kind. The value stored is the one the setter returns,
  // not the raw request.
  if (g_nChanCountDinpMax > 0 && set.index == g_nFirstChanIndexDinp)
    set.record.dinpopts = SetDinpProcOptions(set.request.dinpopts);
  else if (g_nChanCountSerialMax > 0 && set.index == g_nFirstChanIndexSerial)
    set.record.dinpopts = SetSerialInputOptions(set.request.dinpopts);
}

void DigitalOutputOptions(const ChannelSet& set) {
  // Outputs are numbered from 0 within their kind. With the first digital output at index 280,
  // channel 283 (index 282) is output 2.
  if (!InKind(set.index, g_nFirstChanIndexDout, g_nChanCountDoutMax)) return;
  const int output = set.index - g_nFirstChanIndexDout;
  qzPKT_CHANINFO& record = set.record;
  const qzPKT_CHANINFO& request = set.request;
  // Options the output has no capability for are dropped here, and the choice of mode below uses
  // the masked value.
  record.doutopts = request.doutopts & record.doutcaps;
  record.monitorLow = request.monitorLow;
  record.monitorHigh = request.monitorHigh;
  record.monitorOffset = request.monitorOffset;
  const uint32_t options = record.doutopts;
  // Packs both lengths in the form SetDigitalOutput expects: high samples in the upper 16 bits,
  // low samples in the lower. A monitorHigh of 3 and a monitorLow of 5 give 0x00030005.
  const uint32_t lengths = uint32_t(record.monitorHigh) << 16 | record.monitorLow;
  const uint8_t processor = NspInstrumentByte();
  // The modes exclude each other and are tried in this order: timed, triggered, spike monitoring,
  // none. A request with both the timed and the triggered bit runs as timed.
  if (options & kDoutTimed) {
    SetDigitalOutput(output, false, lengths, record.monitorOffset, 0, 0, 0);
  } else if (options & kDoutTriggered) {
    // The options and lengths are already stored at this point; the trigger fields and the
    // output's source stay unchanged.
    if (request.douttrigProc != processor) return;  // triggered from another processor: not driven here
    record.douttrigType = request.douttrigType;
    record.douttrigProc = request.douttrigProc;
    record.douttrigChan = request.douttrigChan;
    record.douttrigVal = request.douttrigVal;
    SetDigitalOutput(output, false, lengths, record.monitorOffset, record.douttrigType, record.douttrigChan,
                     record.douttrigVal);
  } else if ((options & kDoutSpikeUnits) && (options & qzDOUTOPT_ENABLED) &&
             (record.monitorLow & 0xFF) == processor && record.monitorHigh != 0) {
    // In spike mode monitorHigh is a 1-based channel. One beyond the lanes becomes 0, which turns
    // into UINT32_MAX below, and SetDigitalOutput stores that as no source.
    if (record.monitorHigh > NSP_LANES) record.monitorHigh = 0;  // monitors none
    const uint32_t lane = record.monitorHigh ? uint32_t(record.monitorHigh - 1) : UINT32_MAX;
    SetDigitalOutput(output, true, lane, 0, 0, 0, 0);
  } else {
    // A value of 0 removes the source, so the output falls back to its manual level if that option
    // is set, and otherwise stays low.
    SetDigitalOutput(output, false, 0, 0, 0, 0, 0);
  }
}

// The record word an analog or audio output monitors: a byte offset into the sample record,
// 0 for a waveform or nothing.
int32_t SourceOffset(uint32_t source, int output, uint16_t channel) {
  const int lane = int(channel) - 1;
  const bool hasChannel = channel >= 1 && channel <= NSP_LANES;
  switch (source) {
    case qzAOUTOPT_SOURCE_A: {
      if (!hasChannel) return 0;
      // Analog inputs are tested before front-end lanes because they follow the last front-end
      // channel in use. With 128 front-end channels, channel 129 is analog input 0 although its
      // lane, 128, is below NSP_FE_LANES.
      const int ainp = lane - g_nFirstChanIndexAinp;
      if (ainp >= 0 && ainp < NSP_AINP_CHANS) return int32_t(offsetof(NspSampleRecord, ainp) + 2 * ainp);
      if (lane >= NSP_FE_LANES) return 0;
      // Front-end samples lie in blocks of 32 channels with 2 bytes each. Lane 40 is in block 1 at
      // position 8, so 16 bytes into that block's chan array.
      return int32_t(offsetof(NspSampleRecord, frontEnd) + (lane / 32) * sizeof(NspFrontEndBlock) +
                     offsetof(NspFrontEndBlock, chan) + 2 * (lane % 32));
    }
    case qzAOUTOPT_CONTINUOUS:
      return hasChannel ? int32_t(offsetof(NspSampleRecord, filtered) + 4 * lane + offsetof(NspFiltered, cont)) : 0;
    case qzAOUTOPT_SPIKES:
      return hasChannel ? int32_t(offsetof(NspSampleRecord, filtered) + 4 * lane + offsetof(NspFiltered, spike)) : 0;
    case 0x400:  // the output's own word
      // Outputs 0 to 3 are analog and 4 onwards are audio, the numbering AnalogOutputOptions uses.
      return output < 4 ? int32_t(offsetof(NspSampleRecord, aout) + 2 * output)
                        : int32_t(offsetof(NspSampleRecord, audout) + 2 * (output - 4));
    default: return 0;
  }
}

void AnalogOutputOptions(const ChannelSet& set) {
  int output;
  // Audio outputs are numbered after the four analog ones, so the first audio output uses slot 4
  // of aoutSource.
  if (InKind(set.index, g_nFirstChanIndexAout, g_nChanCountAoutMax)) output = set.index - g_nFirstChanIndexAout;
  else if (InKind(set.index, g_nFirstChanIndexAudio, g_nChanCountAudoutMax))
    output = 4 + set.index - g_nFirstChanIndexAudio;
  else return;
  qzPKT_CHANINFO& record = set.record;
  const qzPKT_CHANINFO& request = set.request;
  record.monitorLow = request.monitorLow;
  // A channel that is not a lane is stored as 0, which SourceOffset treats as no channel.
  record.monitorHigh = (request.monitorHigh >= 1 && request.monitorHigh <= NSP_LANES) ? request.monitorHigh : 0;
  record.monitorOffset = request.monitorOffset;
  uint32_t source = 0;
  // One source is kept, and the order of this list decides which. A request with both the
  // continuous and the spike bit is stored as continuous only.
  for (uint32_t bit : {uint32_t(qzAOUTOPT_SOURCE_A), uint32_t(qzAOUTOPT_CONTINUOUS), uint32_t(qzAOUTOPT_SPIKES),
                       uint32_t(qzAOUTOPT_SOURCE_B), 0x400u})
    if (request.aoutopts & bit) {
      source = bit;
      break;
    }
  record.aoutopts = source | (request.aoutopts & qzAOUTOPT_FOLLOW_SELECTION);
  nspmem->aoutSource[output] = SourceOffset(source, output, record.monitorHigh);
  if (record.aoutcaps & qzAOUT_AUDIO) ProcessAudioOption(set.index, source != 0);
}

// A channel referenced to another must name an analog channel.
void AnalogInputOptions(const ChannelSet& set) {
  const qzPKT_CHANINFO& request = set.request;
  // The reference channel is checked only when a reference option is on. The check comes before
  // the first write, so a refusal also keeps the old options and line noise rate.
  if ((request.ainpopts & kReferenceBits) && (request.refelecchan < 1 || request.refelecchan > NSP_LANES))
    return Refused("reference channel", set.index);
  qzPKT_CHANINFO& record = set.record;
  record.ainpopts = request.ainpopts;
  record.lncrate = request.lncrate;
  record.refelecchan = request.refelecchan;
  if (set.lane()) {
    SetAinpLncProc(set.index, record.ainpopts & qzAINPOPT_LNC_MASK, record.lncrate);
    SetAinpOffsetProc(set.index, (record.ainpopts & qzAINPOPT_AC_COUPLING) != 0);
  }
  updategroups();
}

void Scaling(const ChannelSet& set) {
  qzPKT_CHANINFO& record = set.record;
  const qzPKT_CHANINFO& request = set.request;
  // Only the gain is taken from the requested input scaling, and a gain of 0 is stored as 1.
  record.scalin.anagain = request.scalin.anagain ? request.scalin.anagain : 1;
  const qzSCALING out = request.scalout;
  record.scalout = out;
  // A 0 in any of the four output limits means "use the physical limit". On a default analog
  // output, a requested digmax of 0 becomes 32767 and an anamax of 0 becomes 5000.
  if (out.digmin == 0) record.scalout.digmin = record.physcalout.digmin;
  if (out.digmax == 0) record.scalout.digmax = record.physcalout.digmax;
  if (out.anamin == 0) record.scalout.anamin = record.physcalout.anamin;
  if (out.anamax == 0) record.scalout.anamax = record.physcalout.anamax;
  UpdateAnalogOutGain(set.index);
}

void SpikeOptions(const ChannelSet& set) {
  set.record.spkopts = set.request.spkopts;
  const uint32_t filter = set.request.spkfilter;
  // The signal chain is told only when the filter number really changes. A number above
  // NSP_FILTERS keeps the stored filter, while the spike options above are stored in either case.
  if (filter != set.record.spkfilter && filter <= NSP_FILTERS) {
    set.record.spkfilter = filter;
    if (set.lane()) SetAinpSpkFilter(set.index, filter);
  }
}

void Sampling(const ChannelSet& set) {
  qzPKT_CHANINFO& record = set.record;
  const uint32_t group = set.request.smpgroup;
  if (group == 0) {
    record.smpgroup = 0;
    // Group membership lives in the channel records, so updategroups follows each change to
    // smpgroup.
    updategroups();
  } else if (group <= NSP_GROUPS && nspmem->group[group - 1].header.chid != 0) {
    // A channel that streams raw data already is not put into another 30 kS/s group.
    const bool rawAlready = nspmem->group[group - 1].period == 1 && (record.ainpopts & qzAINPOPT_RAWSTREAM);
    if (!rawAlready) record.smpgroup = group;
    updategroups();
  }
  const uint32_t filter = set.request.smpfilter;
  // The filter is judged separately from the group: a group that was not accepted does not stop a
  // good filter number from being applied.
  if (filter > NSP_FILTERS || !set.lane()) return;
  // The upsampling filter is set on every accepted request, the sampling filter only when its
  // number differs from the stored one.
  SetUpsamplingFilter(set.index, filter);
  if (filter != record.smpfilter) {
    record.smpfilter = filter;
    SetAinpSmpFilter(set.index, filter);
  }
}

void AmplitudeReject(const ChannelSet& set) {
  set.record.spkopts = set.request.spkopts;
  set.record.amplrejpos = set.request.amplrejpos;
  set.record.amplrejneg = set.request.amplrejneg;
}

}  // namespace

void NspChannelSet(const qzPKT_HEADER* request) {
  const auto& set = *reinterpret_cast<const qzPKT_CHANINFO*>(request);
  // Channel numbers start at 1; this check must come before the number is used as an index.
  if (set.chan < 1 || set.chan > NSP_CHANS) return;
  qzPKT_CHANINFO& record = nspmem->chan[set.chan - 1];
  if (record.header.chid == 0) return;  // no such channel on this processor
  const ChannelSet change{set, record, int(set.chan - 1)};
  const uint16_t type = request->type;
  const bool all = type == qzTYPE_CHANINFO_SET;
  // The order matters for a full set. Unit mappings are copied before Hoops, which may replace
  // their valid flags, and the analog input options are stored before Sampling, which reads the
  // raw-stream bit from them.
  if (all || type == qzTYPE_CHANINFO_NTRODE_GROUP_SET) NTrodeGroup(change);
  if (all || type == qzTYPE_CHANINFO_THRESHOLD_SET) record.spkthrlevel = set.spkthrlevel;
  if (all || type == qzTYPE_CHANINFO_DISPLAY_SET) DisplayRanges(change);
  if (all || type == qzTYPE_CHANINFO_LABEL_SET) Label(change);
  if (all || type == qzTYPE_CHANINFO_UNITMAPPING_SET) memcpy(record.unitmapping, set.unitmapping, sizeof record.unitmapping);
  if (all || type == qzTYPE_CHANINFO_HOOPS_SET) Hoops(change);
  if (all || type == qzTYPE_CHANINFO_DINP_SET) DigitalInputOptions(change);
  if (all || type == qzTYPE_CHANINFO_DOUT_SET) DigitalOutputOptions(change);
  if (all || type == qzTYPE_CHANINFO_AOUT_SET) AnalogOutputOptions(change);
  if (all || type == qzTYPE_CHANINFO_AINP_SET) AnalogInputOptions(change);
  if (all || type == qzTYPE_CHANINFO_SCALING_SET) Scaling(change);
  if (all || type == qzTYPE_CHANINFO_SPIKE_SET) SpikeOptions(change);
  if (all || type == qzTYPE_CHANINFO_SAMPLING_SET) Sampling(change);
  if (all || type == qzTYPE_CHANINFO_AMPLREJ_SET) AmplitudeReject(change);
  // A full set needs no separate step here, because SpikeOptions has already stored the same
  // field.
  if (type == qzTYPE_CHANINFO_AUTOTHRESHOLD_SET) record.spkopts = set.spkopts;
  // The report is a copy, so the stored record keeps its own header type. It carries the values
  // now in force, so a requester sees the old ones where a part was refused.
  qzPKT_CHANINFO report = record;
  report.header.type = qzReportType(type);
  QueueTesPkt(&report.header);
}
