#pragma once
// Small helpers of the simulated instrument's tests: drain its output, build requests.

#include "NexoraSim/engine/Instrument.h"

#include <cstring>
#include <vector>

struct Packet {
  std::vector<uint8_t> bytes;

  const qzPKT_HEADER& header() const { return *reinterpret_cast<const qzPKT_HEADER*>(bytes.data()); }
  uint16_t type() const { return header().type; }
  uint16_t chid() const { return header().chid; }
  template <class R>
  R as() const {
    R record{};
    std::memcpy(&record, bytes.data(), std::min(bytes.size(), sizeof record));
    return record;
  }
};

// Everything waiting in the instrument's output, in order.
inline std::vector<Packet> Drain(Instrument& instrument) {
  std::vector<Packet> packets;
  std::vector<uint8_t> buffer(OutputRing::kMaxPacket);
  while (uint32_t bytes = instrument.PopOutput(buffer.data()))
    packets.push_back(Packet{std::vector<uint8_t>(buffer.begin(), buffer.begin() + bytes)});
  return packets;
}

inline std::vector<uint16_t> Types(const std::vector<Packet>& packets) {
  std::vector<uint16_t> types;
  for (const Packet& p : packets) types.push_back(p.type());
  return types;
}

// A request record of type R: chid 0x8000, the type, dlen of the record's size.
template <class R>
R MakeRequest(uint16_t type) {
  R request{};
  request.header.chid = qzCHID_CONFIG;
  request.header.type = type;
  request.header.dlen = static_cast<uint16_t>((sizeof(R) - qzPKT_HEADER_SIZE) / 4);
  return request;
}

// A channel set for `channel`, starting from the instrument's stored record.
inline qzPKT_CHANINFO ChannelSet(Instrument& instrument, uint16_t type, uint32_t channel) {
  qzPKT_CHANINFO set = instrument.Image().chaninfo[channel - 1];
  set.header.chid = qzCHID_CONFIG;
  set.header.type = type;
  set.header.dlen = qzChanSetDlen(type);
  set.chan = channel;
  return set;
}

// A header-only request.
inline qzPKT_HEADER HeaderRequest(uint16_t chid, uint16_t type) {
  qzPKT_HEADER header{};
  header.chid = chid;
  header.type = type;
  return header;
}
