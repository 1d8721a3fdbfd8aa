/*
 * Builds a minimal instrument by writing records straight into a test instance's configuration and
 * status images, and makes or decodes the packets that tests exchange with it. The constructor
 * writes the system and processor records and sets the instrument running; each later addition
 * goes through Add, which keeps the record, the processor's count and the status total in step.
 * The object holds pointers into the instance's memory, so the instance must outlive it.
 */
#include "utilities/testing/SmallInstrument.h"

#include "instlib/qzStatusBuffer.h"

#include <cstring>

namespace utilities::testing {

namespace {

constexpr uint32_t kPresent = qzCHAN_EXISTS | qzCHAN_CONNECTED;

// The length counts four-byte words after the header, so it follows from the record's size and
// stays right if the record grows.
template <typename Record>
void MarkReport(Record& record, uint16_t type) {
  record.header.chid = qzCHID_CONFIG;
  record.header.type = type;
  record.header.dlen = uint16_t((sizeof(Record) - qzPKT_HEADER_SIZE) / 4);
  record.header.instrument = 0;
}

// Views the packet's words in place as a record without checking the length, so callers check the
// packet type first.
template <typename Record>
const Record& As(const Packet& packet) {
  return *reinterpret_cast<const Record*>(packet.data());
}

}  // namespace

SmallInstrument::SmallInstrument(instlib::testing::TestInstance& instance)
    : cfg_(reinterpret_cast<qzCFGBUFF*>(instance.views().cfg)),
      status_(reinterpret_cast<qzSTATUSBUFF*>(instance.views().status)) {
  qzPKT_SYSINFO& system = cfg_->sysinfo;
  MarkReport(system, qzTYPE_SYSINFO_REPORT);
  system.sysfreq = 30000;
  qzPKT_PROCINFO& processor = cfg_->procinfo[0];
  MarkReport(processor, qzTYPE_PROCINFO_REPORT);
  processor.proc = 1;
  std::strcpy(processor.ident, "Small test instrument");
  processor.chanbase = 1;
  instance.SetInstrumentState(1, qzINSTRUMENT_RUNNING);
}

// Channel numbers start at 1 and the array at 0, so channel 1 is chaninfo[0]; passing 0 would
// index before the array.
qzPKT_CHANINFO& SmallInstrument::Chan(uint32_t channel) { return cfg_->chaninfo[channel - 1]; }

// The first call returns 1, the next 2, whatever the kinds. All channels belong to processor 1, so
// the number within the processor equals the system-wide one, and tests can compare decoded
// requests directly with the returned numbers.
uint32_t SmallInstrument::Add(uint32_t chancaps, const char* label) {
  const uint32_t channel = ++count_;
  qzPKT_CHANINFO& record = Chan(channel);
  MarkReport(record, qzTYPE_CHANINFO_REPORT);
  record.chan = channel;
  record.proc = 1;
  record.chancaps = kPresent | chancaps;
  std::strncpy(record.label, label, sizeof record.label - 1);
  cfg_->procinfo[0].chancount = count_;
  status_->counts.total = count_;
  return channel;
}

uint32_t SmallInstrument::AddFrontEnd(const qzSCALING& scaling, bool thresholdCapability) {
  const uint32_t channel = Add(qzCHAN_AINP | qzCHAN_FRONTEND, "fe");
  qzPKT_CHANINFO& record = Chan(channel);
  record.ainpcaps = qzAINP_SPIKES;
  // Passing false leaves a spike input without the threshold capability; its level is still
  // stored.
  record.spkcaps = thresholdCapability ? qzSPK_THRESHOLD : 0;
  record.scalin = scaling;
  record.spkthrlevel = -100;
  ++cfg_->procinfo[0].ainpcount;
  return channel;
}

uint32_t SmallInstrument::AddDigitalInput(uint32_t dinpcaps) {
  const uint32_t channel = Add(qzCHAN_DINP, "din");
  Chan(channel).dinpcaps = dinpcaps;
  return channel;
}

// Carries the same channel capability as a parallel input; apart from the label, only dinpcaps
// sets the two apart.
uint32_t SmallInstrument::AddSerialInput(uint32_t dinpcaps) {
  const uint32_t channel = Add(qzCHAN_DINP, "serial");
  Chan(channel).dinpcaps = dinpcaps;
  return channel;
}

uint32_t SmallInstrument::AddDigitalOutput() {
  const uint32_t channel = Add(qzCHAN_DOUT, "dout");
  Chan(channel).doutopts = qzDOUTOPT_ENABLED;
  return channel;
}

uint32_t SmallInstrument::AddAnalogOutput() { return Add(qzCHAN_AOUT, "aout"); }

Packet Heartbeat() { return instlib::testing::MakePacket(qzCHID_CONFIG, qzTYPE_HEARTBEAT, 0); }

// The packet is built at full record size so that energy can be written, and is then cut. Four
// header words plus a dlen of 10 keep 14 words; a dlen of 3 keeps 7, or 28 bytes, which ends just
// before energy.
Packet Preview(uint32_t channel, uint32_t energy, uint16_t dlen) {
  Packet packet = instlib::testing::MakePacket(uint16_t(qzCHID_CONFIG | channel), qzTYPE_PREVIEW_REPORT,
                                               sizeof(qzPKT_PREVIEW) / 4 - 4);
  reinterpret_cast<qzPKT_PREVIEW*>(packet.data())->energy = energy;
  packet.resize(4 + dlen);
  instlib::testing::Header(packet)->dlen = dlen;
  return packet;
}

Packet InputValue(uint32_t channel, uint32_t word, uint16_t dlen) {
  Packet packet = instlib::testing::MakePacket(uint16_t(channel), 0, dlen);
  // Word 4 is the first after the four header words; with a dlen of 0 it does not exist, so the
  // value is dropped.
  if (dlen > 0) packet[4] = word;
  return packet;
}

// Keeps the order of sending and any repeats, so a test can compare the whole sequence.
std::vector<ThresholdRequest> ThresholdRequests(const std::vector<Packet>& sent) {
  std::vector<ThresholdRequest> requests;
  for (const Packet& packet : sent)
    if (instlib::testing::Header(packet)->type == qzTYPE_CHANINFO_THRESHOLD_SET) {
      const auto& record = As<qzPKT_CHANINFO>(packet);
      requests.push_back({record.chan, record.spkthrlevel});
    }
  return requests;
}

std::vector<OutputRequest> OutputRequests(const std::vector<Packet>& sent) {
  std::vector<OutputRequest> requests;
  for (const Packet& packet : sent)
    if (instlib::testing::Header(packet)->type == qzTYPE_SET_DOUT) {
      const auto& request = As<qzPKT_SET_DOUT>(packet);
      requests.push_back({request.chan, request.value});
    }
  return requests;
}

size_t PreviewRequests(const std::vector<Packet>& sent) {
  size_t count = 0;
  for (const Packet& packet : sent) {
    const qzPKT_HEADER* header = instlib::testing::Header(packet);
    // The channel id must match exactly: a request for a single channel, with its number in the
    // id, is not counted.
    if (header->chid == qzCHID_CONFIG && header->type == qzTYPE_PREVIEW_REQUEST) ++count;
  }
  return count;
}

}  // namespace utilities::testing
