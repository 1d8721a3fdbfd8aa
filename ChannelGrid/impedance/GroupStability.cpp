/*
 * Decides when the sample packets of an electrode test may be stored and whether the stored run
 * has gaps. AwaitGroupReports closes the gate for all instruments, NoteGroupReport opens it for
 * one when its report lists the measured channels, and CountStablePacket then counts packets of
 * equal length up to the start. FollowRecord checks the time stamps separately, using the same
 * per-instrument state.
 */
#include "ChannelGrid/impedance/GroupStability.h"

#include "instlib/qzGetters.h"
#include "instlib/qzLimits.h"
#include "instlib/qzSystemRecords.h"

#include <algorithm>
#include <cstring>

namespace impedance {

bool CountStablePacket(GroupInstrument& instrument, const qzPKT_HEADER& header, uint32_t group) {
  const std::vector<uint16_t>& measured = instrument.measured;
  const uint32_t length = uint32_t(measured.size());
  // Two 16-bit samples share one length unit, rounded up: 5 channels give 3. After a reset
  // lastLength is 0, so the first packet only sets the length and the next ten count.
  if (!instrument.listReported || header.dlen != instrument.lastLength || header.dlen != (length + 1) / 2) {
    instrument.consistency = 0;
    // The count stops at the maximum, as wrapping to 0 would pass ten again and report a second
    // start.
    instrument.lastLength = header.dlen;
  } else if (instrument.consistency < UINT32_MAX) {
    ++instrument.consistency;
  }
  if (instrument.consistency != kStablePackets || length == 0) return false;
  uint16_t list[qzMAX_GROUP_CHANS];
  uint32_t listed = 0;
  // The length is tested before the comparison, so entries the call did not fill are never
  // compared.
  const bool sameList = qzGetSampleGroupList(uint32_t(header.instrument) + 1, group, &listed, list) == 0 &&
                        listed >= length && listed <= qzMAX_GROUP_CHANS &&
                        std::equal(measured.begin(), measured.end(), list);
  if (!sameList) instrument.consistency = 0;
  return sameList;
}

// Stopped instruments and those without measured channels hold nobody up; if there are no others,
// the answer is true.
bool AllInstrumentsStable(const GroupInstruments& instruments, const grid::GridChannels& channels) {
  for (uint32_t i = 0; i < grid::kInstruments; ++i) {
    if (!channels.instruments[i].running || instruments[i].measured.empty()) continue;
    if (instruments[i].consistency < kStablePackets) return false;
  }
  return true;
}

void ResetStability(GroupInstruments& instruments) {
  for (GroupInstrument& instrument : instruments) {
    instrument.consistency = 0;
    instrument.lastLength = 0;
    instrument.lastTime = 0;
  }
}

RecordBreak FollowRecord(GroupInstrument& instrument, uint64_t time) {
  const uint64_t last = instrument.lastTime;
  // Stored even after a break, so one gap is reported once. With 100 as the last time, 101 is
  // whole, 100 is repeated and 103 is lost.
  instrument.lastTime = time;
  if (last == 0 || time == last + kSamplePeriod) return kRecordWhole;
  return time <= last ? kSamplesRepeated : kSamplesLost;
}

void AwaitGroupReports(GroupInstruments& instruments) {
  for (GroupInstrument& instrument : instruments) instrument.listReported = false;
}

bool NoteGroupReport(GroupInstruments& instruments, const qzPKT_HEADER& header, const void* packet, std::size_t size,
                     uint32_t group) {
  if (header.instrument >= instruments.size() || size < offsetof(qzPKT_GROUPINFO, list)) return false;
  qzPKT_GROUPINFO report{};
  std::memcpy(&report, packet, std::min(size, sizeof report));
  if (report.group != group) return false;
  GroupInstrument& instrument = instruments[header.instrument];
  const std::vector<uint16_t>& measured = instrument.measured;
  // Counts the list entries that really arrived: with 8 bytes after the fixed part there are 4,
  // too few to confirm 5 measured channels.
  const std::size_t present = (std::min(size, sizeof report) - offsetof(qzPKT_GROUPINFO, list)) / sizeof(uint16_t);
  const bool lists = report.length >= measured.size() && report.length <= qzMAX_GROUP_CHANS &&
                     measured.size() <= present && std::equal(measured.begin(), measured.end(), report.list);
  // Read before the flag is overwritten, so only the change from listed to not listed returns
  // true.
  const bool takenAway = instrument.listReported && !lists;
  instrument.listReported = lists;
  return takenAway;
}

}  // namespace impedance
