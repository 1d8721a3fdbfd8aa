#pragma once
// A packet the electrode tests' intakes read from the receive ring or a test: its header
// and the bytes present, which are what the header claims but never more than arrived.

#include "instlib/qzPacket.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

namespace impedance {

struct ReceivedPacket {
  qzPKT_HEADER header;
  const void* bytes;
  std::size_t size;

  // A sample-group packet's samples within the bytes present.
  const int16_t* Samples() const {
    return reinterpret_cast<const int16_t*>(static_cast<const uint8_t*>(bytes) + qzPKT_HEADER_SIZE);
  }
  uint32_t SampleCount() const { return uint32_t((size - qzPKT_HEADER_SIZE) / 2); }
};

// Nothing when fewer bytes than a header arrived.
inline std::optional<ReceivedPacket> ReadReceivedPacket(const void* packet, std::size_t size) {
  if (size < qzPKT_HEADER_SIZE) return std::nullopt;
  qzPKT_HEADER header;
  std::memcpy(&header, packet, sizeof header);
  return ReceivedPacket{header, packet, std::min<std::size_t>(size, qzPacketBytes(header))};
}

}  // namespace impedance
