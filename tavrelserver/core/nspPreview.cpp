// Channel previews, the sample-group data packets and the channel lists of the groups.

#include "tavrelserver/core/nspAinpProc.h"
#include "tavrelserver/core/nspDefaults.h"
#include "tavrelserver/core/nspImage.h"
#include "tavrelserver/core/nspServer.h"
#include "tavrelserver/core/nspServerInternal.h"
#include "tavrelserver/core/nspTransport.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The number of previews one request grants a lane. At one preview per 600 samples that is 30000
// samples, after which the lane falls silent until asked again.
constexpr uint32_t kPreviewCount = 50;
constexpr uint64_t kPreviewPeriod = 600;  // samples
// Limits one squared spike value so that the 600 terms of a period add up to at most 4200000000,
// which still fits in 32 unsigned bits.
constexpr uint32_t kEnergyTermCap = 7000000;
constexpr int kRawSampleGroup = 6;
constexpr uint32_t kRawStream = 0x40;  // in the capabilities: can stream raw; in the options: does

int16_t Saturate16(int64_t value) { return int16_t(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX)); }

// An envelope copy as a 16-bit value; not-a-number counts as 0.
int16_t EnvelopeValue(float envelope) {
  if (!(envelope == envelope)) return 0;
  return int16_t(std::clamp(envelope, float(INT16_MIN), float(INT16_MAX)));
}

void Widen(int16_t* minimum, int16_t* maximum, int16_t value) {
  *minimum = std::min(*minimum, value);
  *maximum = std::max(*maximum, value);
}

void PreviewLane(int lane, const NspSampleRecord& record, uint64_t clock) {
  qzPKT_PREVIEW& preview = nspmem->preview[lane];
  // The raw word is offset binary with inverted sign: 32768 becomes 0, 65535 becomes -32767, and 0
  // would become 32768, which saturates to 32767.
  const int16_t raw = Saturate16(32768 - int64_t(NspRawWord(record, lane)));
  const int16_t cont = record.filtered[lane].cont;
  const int16_t spike = record.filtered[lane].spike;
  const int16_t envelope = EnvelopeValue(nspmem->envelope[lane]);
  Widen(&preview.rawMin, &preview.rawMax, raw);
  Widen(&preview.contMin, &preview.contMax, cont);
  Widen(&preview.spikeMin, &preview.spikeMax, spike);
  Widen(&preview.envMin, &preview.envMax, envelope);
  preview.energy += std::min<uint32_t>(uint32_t(int32_t(spike) * spike), kEnergyTermCap);
  // Up to here the sample only widens the ranges and adds energy. When the clock is a multiple of
  // 600 the energy becomes a mean, the preview goes out and a new period begins.
  if (clock % kPreviewPeriod != 0) return;
  preview.energy /= kPreviewPeriod;
  QueueTesPkt(&preview.header);
  preview.energy = 0;
  // The ranges restart from the current sample rather than from 0, since a signal that stays above
  // 0 would otherwise show a minimum of 0.
  preview.rawMin = preview.rawMax = raw;
  preview.contMin = preview.contMax = cont;
  preview.spikeMin = preview.spikeMax = spike;
  preview.envMin = preview.envMax = envelope;
  --nspmem->previewCountdown[lane];
}

bool SameList(const NspGroupList& a, const NspGroupList& b) {
  return a.length == b.length && memcmp(a.chan, b.chan, a.length * sizeof a.chan[0]) == 0;
}

}  // namespace

void NspPreviewRequest(const qzPKT_HEADER* request) {
  // Channels are 1-based in the request's chid and lanes 0-based. A channel outside 1..NSP_LANES
  // gets no answer at all.
  const int channel = request->chid - qzCHID_PREVIEW_BASE;
  if (channel < 1 || channel > NSP_LANES) return;
  const int lane = channel - 1;
  switch (request->type) {
    case qzTYPE_PREVIEW_ALL_REQUEST:
      NspQueueHeaderOnly(request->chid, qzTYPE_PREVIEW_ACK_REPORT);
      nspmem->previewCountdown[lane] = kPreviewCount;
      SendLNCPreview(lane);
      break;
    case qzTYPE_PREVIEW_REQUEST: nspmem->previewCountdown[lane] = kPreviewCount; break;
    case qzTYPE_LNC_PREVIEW_REQUEST: SendLNCPreview(lane); break;
    default: break;
  }
}

void proc_previewpkts() {
  const NspSampleRecord& record = nspmem->records[nspmem->ring.output];
  const uint64_t clock = nspmem->clock;
  const int lanes = NspAnalogChanCount();
  for (int lane = 0; lane < lanes; ++lane)
    if (nspmem->previewCountdown[lane] != 0) PreviewLane(lane, record, clock);
}

void proc_smpgroups() {
  const NspSampleRecord& record = nspmem->records[nspmem->ring.output];
  const uint64_t clock = nspmem->clock;
  for (int g = 1; g <= NSP_GROUPS; ++g) {
    if (g == kRawSampleGroup) continue;  // raw samples go out from the analog-input chain
    const qzPKT_GROUPINFO& group = nspmem->group[g - 1];
    const NspGroupList& list = nspmem->groupList[g - 1];
    // A zero period must be caught before the modulo, which would divide by it. A group with
    // period 30 sends on clocks 0, 30, 60 and so on.
    if (group.header.chid == 0 || list.length == 0 || group.period == 0 || clock % group.period != 0) continue;
    qzPKT_GROUP packet;
    packet.header = qzPKT_HEADER{};
    packet.header.chid = qzCHID_GROUP;
    packet.header.type = uint16_t(g);
    // The length is in 32-bit words of two samples each: 5 channels give 3 words, and the unused
    // sixth sample is set to 0 below.
    packet.header.dlen = uint16_t((list.length + 1) / 2);
    for (uint32_t k = 0; k < list.length; ++k) packet.data[k] = record.filtered[list.chan[k] - 1].cont;
    if (list.length % 2) packet.data[list.length] = 0;
    TransportSampleGroup(nspmem, &packet.header);
  }
}

// Rebuilds the lists in lane order from the channel records and reports only the groups whose list
// changed. A lane that streams raw is listed in the raw group as well as in its own group.
void updategroups() {
  NspGroupList lists[NSP_GROUPS] = {};
  for (int lane = 0; lane < NSP_LANES; ++lane) {
    const qzPKT_CHANINFO& chan = nspmem->chan[lane];
    const uint32_t group = chan.smpgroup;
    if (group >= 1 && group <= NSP_GROUPS) lists[group - 1].chan[lists[group - 1].length++] = uint16_t(lane + 1);
    const bool raw = (chan.ainpcaps & kRawStream) && (chan.ainpopts & kRawStream);
    // A lane whose own group is already the raw one was added above, and a second entry would
    // duplicate it.
    if (raw && group != kRawSampleGroup) {
      NspGroupList& rawList = lists[kRawSampleGroup - 1];
      rawList.chan[rawList.length++] = uint16_t(lane + 1);
    }
  }
  for (int g = 0; g < NSP_GROUPS; ++g) {
    const bool changed = !SameList(lists[g], nspmem->groupList[g]);
    // The list is kept even when the group has no information record (chid 0), in which case only
    // the report is left out.
    nspmem->groupList[g] = lists[g];
    qzPKT_GROUPINFO& record = nspmem->group[g];
    if (!changed || record.header.chid == 0) continue;
    record.length = lists[g].length;
    // Clearing first keeps channels of a longer earlier list from remaining behind a shorter new
    // one.
    memset(record.list, 0, sizeof record.list);
    memcpy(record.list, lists[g].chan, lists[g].length * sizeof record.list[0]);
    record.header.dlen = uint16_t((record.length + 1) / 2 + 8);
    QueueTesPkt(&record.header);
  }
}
