/*
 * Writes into a test instance's configuration buffer the records that running instruments would
 * have reported, and builds group packets to go with them. Constructing the helper stores the
 * system record, each Add appends one instrument and its channels, and SetGroup5 then gives that
 * instrument a sample list. The records live in the instance's own memory, so the instance must
 * outlive the helper. Grid channels are numbered in the order of the Add calls.
 */
#include "ChannelGrid/impedance/tests/MeasurementTesting.h"

#include "instlib/qzStatusBuffer.h"

#include <cstring>

namespace impedance::testing {
namespace {

// The length field counts 32-bit words after the header, and the header numbers instruments from
// 0, so proc must be at least 1.
template <typename Record>
void MarkReport(Record& record, uint16_t type, uint32_t proc) {
  record.header.chid = qzCHID_CONFIG;
  record.header.type = type;
  record.header.dlen = uint16_t((sizeof(Record) - qzPKT_HEADER_SIZE) / 4);
  record.header.instrument = uint8_t(proc - 1);
}

}  // namespace

StoredInstruments::StoredInstruments(instlib::testing::TestInstance& instance)
    : instance_(instance), cfg_(reinterpret_cast<qzCFGBUFF*>(instance.views().cfg)) {
  MarkReport(cfg_->sysinfo, qzTYPE_SYSINFO_REPORT, 1);
  cfg_->sysinfo.sysfreq = 30000;
}

void StoredInstruments::Add(uint32_t proc, uint32_t frontEnd, uint32_t analog) {
  qzPKT_PROCINFO& info = cfg_->procinfo[proc - 1];
  MarkReport(info, qzTYPE_PROCINFO_REPORT, proc);
  info.proc = proc;
  std::strcpy(info.ident, "Impedance test instrument");
  info.chanbase = 1;
  info.chancount = frontEnd + analog;
  info.ainpcount = frontEnd + analog;
  MarkReport(cfg_->adaptinfo[proc - 1], qzTYPE_ADAPTFILTINFO_REPORT, proc);
  cfg_->adaptinfo[proc - 1].mode = 2;
  for (uint32_t local = 1; local <= frontEnd + analog; ++local) {
    // total_ runs on across instruments: after a first one of 144 channels, the second's local
    // channel 1 goes into record 145.
    qzPKT_CHANINFO& record = Chan(++total_);
    MarkReport(record, qzTYPE_CHANINFO_REPORT, proc);
    record.chan = local;
    record.proc = proc;
    record.chancaps = qzCHAN_EXISTS | qzCHAN_CONNECTED | qzCHAN_AINP | (local <= frontEnd ? qzCHAN_FRONTEND : 0);
    record.ainpcaps = qzAINP_OPTIONS | qzAINP_SAMPLING | qzAINP_SPIKES;
    record.scalin = {-32764, 32764, -8191, 8191, 1, "uV"};
    record.spkopts = qzSPKOPT_EXTRACT | qzSPKOPT_AMPLREJ;
    record.ainpopts = 0x177;
    record.lncrate = 5;
    record.refelecchan = 2;
    std::snprintf(record.label, sizeof record.label, "p%uc%u", proc, local);
  }
  // The total is updated after the records are filled, and it covers all instruments added so far.
  reinterpret_cast<qzSTATUSBUFF*>(instance_.views().status)->counts.total = total_;
  instance_.SetInstrumentState(proc, qzINSTRUMENT_RUNNING);
}

// Group 5 sits at index 4. Entries of a longer earlier list stay behind the new ones, so length
// decides what counts; the list must fit the record's array.
void StoredInstruments::SetGroup5(uint32_t proc, const std::vector<uint16_t>& list) {
  qzPKT_GROUPINFO& group = cfg_->groupinfo[proc - 1][4];
  MarkReport(group, qzTYPE_GROUPINFO_REPORT, proc);
  group.proc = proc;
  group.group = 5;
  group.period = 1;
  group.length = uint32_t(list.size());
  std::copy(list.begin(), list.end(), group.list);
}

std::vector<uint8_t> StoredInstruments::Group5Report(uint32_t proc) const {
  const qzPKT_GROUPINFO& group = cfg_->groupinfo[proc - 1][4];
  const auto* bytes = reinterpret_cast<const uint8_t*>(&group);
  return std::vector<uint8_t>(bytes, bytes + sizeof group);
}

// Two samples share a word and an odd count is rounded up: three samples give a dlen of 2 and
// leave a zero in the fourth place.
std::vector<uint8_t> GroupPacket(uint32_t proc, const std::vector<int16_t>& samples, uint16_t group, uint64_t time) {
  const uint16_t dlen = uint16_t((samples.size() + 1) / 2);
  std::vector<uint8_t> bytes(qzPKT_HEADER_SIZE + 4u * dlen, 0);
  qzPKT_HEADER header{time, qzCHID_GROUP, group, dlen, uint8_t(proc - 1), 0};
  std::memcpy(bytes.data(), &header, sizeof header);
  std::memcpy(bytes.data() + qzPKT_HEADER_SIZE, samples.data(), samples.size() * sizeof(int16_t));
  return bytes;
}

}  // namespace impedance::testing
