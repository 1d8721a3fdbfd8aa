// The simulated instrument's request handler: requests from the programs change the
// private configuration and are answered with reports through the output ring.

#include "NexoraSim/engine/Instrument.h"

#include "NexoraSim/engine/RecordHeader.h"
#include "instlib/qzRecordText.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// A request of any length as a record of type R: the bytes the request carries, the
// rest zero. A short channel set (dlen 126) thus never lends bytes it does not have.
template <class R>
R RequestAs(const uint8_t* request) {
  R record{};
  qzPKT_HEADER header;
  std::memcpy(&header, request, sizeof header);
  std::memcpy(&record, request, std::min<size_t>(qzPacketBytes(header), sizeof record));
  return record;
}

// Stores a whole record from a request. The stored record keeps its own kind: chid
// 0x8000, its report type and the dlen of its size, whatever the request said.
template <class R>
void StoreWhole(R& stored, const uint8_t* request, uint16_t reportType) {
  stored = RequestAs<R>(request);
  FixRecordHeader(stored.header, reportType, sizeof stored);
}

constexpr bool IsPreviewChannelId(uint16_t chid) { return chid > qzCHID_CONFIG; }

}  // namespace

void Instrument::HandleRequest(const void* packet) {
  qzPKT_HEADER header;
  std::memcpy(&header, packet, sizeof header);
  // Work on a copy: an echo turns the type around, and a short request reads as
  // zero-filled. No record is longer than a packet of the output, so that much is kept;
  // the echo of a longer packet cannot be queued and is dropped by the output ring.
  alignas(8) uint8_t request[OutputRing::kMaxPacket] = {};
  std::memcpy(request, packet, std::min<uint32_t>(qzPacketBytes(header), sizeof request));
  if (header.chid == qzCHID_CONFIG) {
    HandleConfigRequest(request);
  } else if (IsPreviewChannelId(header.chid)) {
    HandlePreviewRequest(request);
  }
}

void Instrument::Echo(uint8_t* request, uint16_t reportType) {
  reinterpret_cast<qzPKT_HEADER*>(request)->type = reportType;
  PushOutput(request);
}

void Instrument::EchoEvent(uint8_t* request, uint16_t reportType) {
  // The sender stamped its request with the newest time of the receive ring when it
  // queued it; a sender that was held up, or a request queued behind others, reaches the
  // instrument after data well past that time. An event goes into the recordings among
  // the data, so it carries the time it is taken in: that of the newest sample already
  // sent, which any sender may have read from the ring before sending (the tick's start
  // lies up to a tick before it). The next tick's spikes may lie before it, as they lie
  // before that tick's samples: recordings put a tick's packets in time order. A comment
  // keeps the time it refers to in its own field.
  reinterpret_cast<qzPKT_HEADER*>(request)->time = m_dataTime;
  Echo(request, reportType);
}

void Instrument::Report(void* record, uint16_t type, bool stamp) {
  auto* header = static_cast<qzPKT_HEADER*>(record);
  if (stamp) header->time = m_time;
  header->type = type;
  PushOutput(record);
}

void Instrument::HandleConfigRequest(uint8_t* request) {
  const auto& header = *reinterpret_cast<const qzPKT_HEADER*>(request);
  const uint16_t type = header.type;
  switch (type) {
    case qzTYPE_LNC_PREVIEW_REQUEST:
    case qzTYPE_PREVIEW_REQUEST:
    case qzTYPE_PREVIEW_ALL_REQUEST:
      for (uint32_t channel = 1; channel <= kAllAnalogInputs; ++channel)
        m_previewCountdown[channel - 1] = kPreviewTicks;
      return;
    case qzTYPE_CONFIG_ALL_REQUEST:
      SendConfiguration();
      return;
    case qzTYPE_SYSINFO_SPKLEN_SET: {
      const auto set = RequestAs<qzPKT_SYSINFO>(request);
      // Spike packets carry at most 128 samples, in pairs.
      const uint32_t length = std::clamp<uint32_t>(set.spikelen + (set.spikelen & 1), 2, qzMAX_SPIKE_LENGTH);
      Sys().spikelen = length;
      Sys().spikepre = set.spikepre;
      Report(&Sys(), qzTYPE_SYSINFO_SPKLEN_REPORT, true);
      return;
    }
    case qzTYPE_SYSINFO_RUNLEVEL_SET: {
      const auto set = RequestAs<qzPKT_SYSINFO>(request);
      Sys().runlevel = set.runlevel;
      Sys().runflags = set.runflags;
      Report(&Sys(), qzTYPE_SYSINFO_RUNLEVEL_REPORT, true);
      return;
    }
    case qzTYPE_FILTINFO_SET: {
      const auto set = RequestAs<qzPKT_FILTINFO>(request);
      if (set.filter < 1 || set.filter > qzMAX_FILTERS) return;
      // The description is stored; the coefficients and gain stay as they are.
      qzPKT_FILTINFO& filter = Filter(set.filter);
      FixRecordHeader(filter.header, qzTYPE_FILTINFO_REPORT, sizeof filter);
      filter.proc = set.proc;
      filter.filter = set.filter;
      filter.desc = set.desc;
      qzSetFieldText(filter.desc.label, qzFieldText(set.desc.label));
      Echo(request, qzTYPE_FILTINFO_REPORT);
      return;
    }
    case qzTYPE_ADAPTFILTINFO_SET: {
      const auto set = RequestAs<qzPKT_ADAPTFILTINFO>(request);
      Adapt().mode = set.mode;
      Adapt().learningRate = set.learningRate;
      Adapt().refchan[0] = set.refchan[0];
      Adapt().refchan[1] = set.refchan[1];
      Report(&Adapt(), qzTYPE_ADAPTFILTINFO_REPORT, true);
      return;
    }
    case qzTYPE_REFELECFILTINFO_SET: {
      const auto set = RequestAs<qzPKT_REFELECFILTINFO>(request);
      RefElec().mode = set.mode;
      RefElec().refchan = set.refchan;
      Report(&RefElec(), qzTYPE_REFELECFILTINFO_REPORT, true);
      return;
    }
    case qzTYPE_LNC_SET:
      StoreWhole(Lnc(), request, qzTYPE_LNC_REPORT);
      Echo(request, qzTYPE_LNC_REPORT);
      return;
    case qzTYPE_COMMENT_SET:
      EchoEvent(request, qzTYPE_COMMENT_REPORT);
      return;
    case qzTYPE_LOG_SET:
      EchoEvent(request, qzTYPE_LOG_REPORT);
      return;
    case qzTYPE_SS_DETECT_SET:
      StoreWhole(Detect(), request, qzTYPE_SS_DETECT_REPORT);
      Echo(request, qzTYPE_SS_DETECT_REPORT);
      return;
    case qzTYPE_SS_ARTIF_REJECT_SET:
      StoreWhole(ArtifReject(), request, qzTYPE_SS_ARTIF_REJECT_REPORT);
      Echo(request, qzTYPE_SS_ARTIF_REJECT_REPORT);
      return;
    case qzTYPE_SS_NOISE_BOUNDARY_SET: {
      const auto set = RequestAs<qzPKT_SS_NOISE_BOUNDARY>(request);
      if (set.chan < 1 || set.chan > kChannels) return;
      StoreWhole(NoiseBoundary(set.chan), request, qzTYPE_SS_NOISE_BOUNDARY_REPORT);
      Echo(request, qzTYPE_SS_NOISE_BOUNDARY_REPORT);
      return;
    }
    case qzTYPE_SS_STATISTICS_SET:
      StoreWhole(Statistics(), request, qzTYPE_SS_STATISTICS_REPORT);
      Echo(request, qzTYPE_SS_STATISTICS_REPORT);
      return;
    case qzTYPE_SS_RESET_SET:
      Status().cntlNumUnits.mode = 2;
      Status().cntlNumUnits.elapsedMinutes = 0.0f;
      Echo(request, qzTYPE_SS_RESET_REPORT);
      return;
    case qzTYPE_SS_STATUS_SET:
      StoreWhole(Status(), request, qzTYPE_SS_STATUS_REPORT);
      Echo(request, qzTYPE_SS_STATUS_REPORT);
      return;
    default:
      break;
  }
  if (type >= 0xE0 && type <= 0xEF) {
    Echo(request, qzReportType(type));
  } else if (type >= qzTYPE_CHANINFO_SET && type <= qzTYPE_CHANINFO_AUTOTHRESHOLD_SET) {
    HandleChannelRequest(request);
  }
  // Every other request is dropped without an answer.
}

namespace {

// The one output source that an analog-output request may choose: the first of the
// four that the request names.
uint32_t ChooseOutputSource(uint32_t requested) {
  for (uint32_t source : {qzAOUTOPT_SOURCE_A, qzAOUTOPT_CONTINUOUS, qzAOUTOPT_SPIKES, qzAOUTOPT_SOURCE_B})
    if (requested & source) return source;
  return 0;
}

}  // namespace

void Instrument::HandleChannelRequest(const uint8_t* request) {
  const auto set = RequestAs<qzPKT_CHANINFO>(request);
  // A channel that the instrument does not have is not answered at all.
  if (set.chan < 1 || set.chan > kChannels) return;
  qzPKT_CHANINFO& chan = Chan(set.chan);
  if (chan.header.chid == 0) return;
  const uint16_t report = qzReportType(set.header.type);
  bool reportGroups = false;
  switch (set.header.type) {
    case qzTYPE_CHANINFO_SET:
    {
      // The request's bytes, header included, replace the start of the record; the
      // record keeps its own header form, so its report never claims more than it holds,
      // and its group when the requested one is full.
      const uint32_t bytes = std::min<uint32_t>(qzPacketBytes(set.header), sizeof chan);
      const uint32_t group = chan.smpgroup;
      const bool joins = CanJoinGroup(chan, set.smpgroup);
      std::memcpy(&chan, request, bytes);
      if (!joins) chan.smpgroup = group;
      FixRecordHeader(chan.header, qzTYPE_CHANINFO_REPORT, sizeof chan);
      PushOutput(&chan);
      ReportGroups();
      return;
    }
    case qzTYPE_CHANINFO_AOUT_SET:
      chan.monitorOffset = set.monitorOffset;
      chan.monitorLow = 0;
      chan.monitorHigh = set.monitorHigh > kAllAnalogInputs ? 1 : set.monitorHigh;
      chan.aoutopts = (set.aoutopts & qzAOUTOPT_FOLLOW_SELECTION) | ChooseOutputSource(set.aoutopts);
      Report(&chan, report, false);
      return;
    case qzTYPE_CHANINFO_LABEL_SET:
      chan.userflags = set.userflags;
      std::memcpy(chan.label, set.label, sizeof chan.label);
      break;
    case qzTYPE_CHANINFO_SCALING_SET:
      chan.scalin = set.scalin;
      chan.scalout = set.scalout;
      break;
    case qzTYPE_CHANINFO_DOUT_SET:
      chan.doutopts = set.doutopts;
      chan.monitorLow = set.monitorLow;
      chan.monitorHigh = set.monitorHigh;
      chan.monitorOffset = set.monitorOffset;
      break;
    case qzTYPE_CHANINFO_DINP_SET:
      chan.dinpopts = set.dinpopts;
      chan.eopchar = set.eopchar;
      break;
    case qzTYPE_CHANINFO_DISPLAY_SET:
      chan.smpdispmin = set.smpdispmin;
      chan.smpdispmax = set.smpdispmax;
      chan.spkdispmax = set.spkdispmax;
      break;
    case qzTYPE_CHANINFO_AINP_SET:
      chan.ainpopts = set.ainpopts;
      chan.lncrate = set.lncrate;
      chan.refelecchan = set.refelecchan;
      break;
    case qzTYPE_CHANINFO_SAMPLING_SET:
      if (set.smpfilter <= qzMAX_FILTERS) chan.smpfilter = set.smpfilter;
      if (set.smpgroup <= qzMAX_GROUPS && CanJoinGroup(chan, set.smpgroup)) {
        chan.smpgroup = set.smpgroup;
        reportGroups = true;
      }
      break;
    case qzTYPE_CHANINFO_SPIKE_SET:
      chan.spkfilter = set.spkfilter;
      chan.spkopts = set.spkopts;
      break;
    case qzTYPE_CHANINFO_THRESHOLD_SET:
      chan.spkthrlevel = set.spkthrlevel;
      break;
    case qzTYPE_CHANINFO_HOOPS_SET:
      std::memcpy(chan.spkhoops, set.spkhoops, sizeof chan.spkhoops);
      break;
    case qzTYPE_CHANINFO_UNITMAPPING_SET:
      std::memcpy(chan.unitmapping, set.unitmapping, sizeof chan.unitmapping);
      break;
    case qzTYPE_CHANINFO_NTRODE_GROUP_SET: {
      // Group 0 leaves the channel's own n-trode; a channel in none leaves nothing (it
      // never joins another n-trode on the way).
      const uint32_t ntrode = set.spkgroup ? set.spkgroup : chan.spkgroup;
      if (ntrode != 0) ToggleNTrodeChannel(static_cast<int>(std::min<uint32_t>(ntrode, 0x7FFFFFFF)), set.chan);
      chan.spkgroup = set.spkgroup;
      break;
    }
    case qzTYPE_CHANINFO_AMPLREJ_SET:
      chan.spkopts = set.spkopts;
      chan.amplrejpos = set.amplrejpos;
      chan.amplrejneg = set.amplrejneg;
      break;
    case qzTYPE_CHANINFO_AUTOTHRESHOLD_SET:
      chan.spkopts = set.spkopts;
      break;
    default:
      return;
  }
  Report(&chan, report, true);
  if (reportGroups) ReportGroups();
}

void Instrument::HandlePreviewRequest(const uint8_t* request) {
  const auto& header = *reinterpret_cast<const qzPKT_HEADER*>(request);
  const uint32_t channel = header.chid & ~qzCHID_CONFIG;
  if (channel < 1 || channel > kChannels) return;
  const uint16_t type = header.type;
  if (type == qzTYPE_PREVIEW_REQUEST || type == qzTYPE_PREVIEW_ALL_REQUEST) {
    // A new preview period starts from clean extremes; a running one keeps them.
    if (m_previewCountdown[channel - 1] == 0) {
      m_spikeMin[channel - 1] = m_spikeMax[channel - 1] = 0;
      m_unitMask[channel - 1] = 0;
    }
    m_previewCountdown[channel - 1] = kPreviewTicks;
  }
  if (type == qzTYPE_LNC_PREVIEW_REQUEST || type == qzTYPE_PREVIEW_ALL_REQUEST)
    PushLineNoisePreview(header.chid);
}

void Instrument::PushLineNoisePreview(uint16_t chid) {
  constexpr uint32_t kSamples = 250;
  qzPKT_LNC_PREVIEW preview{};
  preview.header.time = m_time;
  preview.header.chid = chid;
  preview.header.type = qzTYPE_LNC_PREVIEW_REPORT;
  preview.header.dlen = static_cast<uint16_t>((4 + 2 * kSamples) / 4);
  preview.freq = 0;  // a fixed waveform, not a measured line frequency
  for (uint32_t i = 0; i < kSamples; ++i)
    preview.wave[i] = static_cast<int16_t>(250.0 * std::sin(0.07539 * i) + 500.0 * std::sin(0.02513 * i));
  PushOutput(&preview);
}

void Instrument::SendConfiguration() {
  auto pushPresent = [this](auto& record, int type = -1) {
    if (record.header.chid == 0) return;
    if (type >= 0) record.header.type = static_cast<uint16_t>(type);
    PushOutput(&record);
  };
  pushPresent(Proc(), qzTYPE_PROCINFO_REPORT);
  const uint32_t banks = std::min<uint32_t>(Proc().bankcount, qzMAX_BANKS);
  for (uint32_t bank = 1; bank <= banks; ++bank) pushPresent(Bank(bank), qzTYPE_BANKINFO_REPORT);
  for (uint32_t group = 1; group <= qzMAX_GROUPS; ++group) pushPresent(Group(group), qzTYPE_GROUPINFO_REPORT);
  for (uint32_t filter = 1; filter <= qzMAX_FILTERS; ++filter) pushPresent(Filter(filter), qzTYPE_FILTINFO_REPORT);
  for (uint32_t channel = 1; channel <= kChannels; ++channel) pushPresent(Chan(channel), qzTYPE_CHANINFO_REPORT);
  for (uint32_t ntrode = 1; ntrode <= qzMAX_NTRODES; ++ntrode) pushPresent(NTrode(ntrode));
  pushPresent(Adapt());
  pushPresent(RefElec());
  pushPresent(Status());
  pushPresent(ArtifReject());
  pushPresent(Detect());
  for (uint32_t channel = 1; channel <= kAllAnalogInputs; ++channel) pushPresent(NoiseBoundary(channel));
  pushPresent(Statistics());
  pushPresent(Lnc());
  // The full system report last: it tells the main program that the dump is complete.
  Sys().header.type = qzTYPE_SYSINFO_REPORT;
  PushOutput(&Sys());
}

// Group 0 (not sampled) and the channel's own group always take it; another group only
// while its list has room. A refused channel keeps its group, so its report, the image
// and every recording show what is really sampled.
bool Instrument::CanJoinGroup(const qzPKT_CHANINFO& chan, uint32_t group) const {
  if (group == 0 || group == chan.smpgroup) return true;
  uint32_t members = 0;
  for (uint32_t index = 0; index < kChannels; ++index)
    if (m_image->chaninfo[index].smpgroup == group) ++members;
  return members < qzMAX_GROUP_CHANS;
}

void Instrument::ReportGroups() {
  for (uint32_t group = 1; group <= qzMAX_GROUPS; ++group) {
    Group(group).length = 0;
    std::memset(Group(group).list, 0, sizeof Group(group).list);
  }
  for (uint32_t channel = 1; channel <= kChannels; ++channel) {
    const uint32_t number = Chan(channel).smpgroup;
    if (number < 1 || number > qzMAX_GROUPS) continue;
    qzPKT_GROUPINFO& group = Group(number);
    if (group.length < qzMAX_GROUP_CHANS) group.list[group.length++] = static_cast<uint16_t>(channel);
  }
  for (uint32_t number = 1; number <= qzMAX_GROUPS; ++number) {
    qzPKT_GROUPINFO& group = Group(number);
    if (group.header.chid == 0) continue;
    FixRecordHeader(group.header, qzTYPE_GROUPINFO_REPORT, sizeof group);
    PushOutput(&group);
  }
}

void Instrument::ToggleNTrodeChannel(int ntrode, uint32_t channel) {
  const uint32_t index = ntrode >= 1 ? static_cast<uint32_t>(ntrode) - 1 : 0;
  if (index >= qzMAX_NTRODES || channel == 0) return;
  qzPKT_NTRODEINFO& record = NTrode(index + 1);
  if (record.header.chid == 0) {
    // An n-trode that the configuration did not list comes into being with its member.
    SetRecordHeader(record.header, qzTYPE_NTRODEINFO_REPORT, sizeof record);
    record.ntrode = index + 1;
  }
  // Members are the processor's channels counted from 0, the first `site` places in
  // ascending order, as every reader of the record takes them.
  const auto site = static_cast<uint16_t>(channel - 1);
  const uint16_t count = std::min<uint16_t>(record.site, qzMAX_NTRODE_SITES);
  uint16_t* const begin = record.chan;
  uint16_t* const end = record.chan + count;
  if (uint16_t* member = std::find(begin, end, site); member != end) {
    std::copy(member + 1, end, member);
    *(end - 1) = 0;
    record.site = count - 1;
  } else if (count < qzMAX_NTRODE_SITES) {
    uint16_t* const at = std::upper_bound(begin, end, site);
    std::copy_backward(at, end, end + 1);
    *at = site;
    record.site = count + 1;
  }
  Report(&record, qzTYPE_NTRODEINFO_REPORT, true);
}
