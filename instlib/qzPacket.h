#pragma once
// The packet header shared by every packet of an instance.
//
// A packet is the 16-byte header followed by dlen 32-bit payload words. Records are
// whole packets (header included) with fixed little-endian layouts.

#include <cstddef>
#include <cstdint>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "packet layouts are little-endian");

struct qzPKT_HEADER {
  uint64_t time;       // time stamp in sample-clock ticks (30,000 per second)
  uint16_t chid;       // channel id: 0 group, 1..0x7FFF channel data, 0x8000 configuration
  uint16_t type;       // packet type; a request is its report type | 0x80
  uint16_t dlen;       // payload length in 32-bit words
  uint8_t instrument;  // 0-based instrument index
  uint8_t reserved;
};
static_assert(sizeof(qzPKT_HEADER) == 16);
static_assert(offsetof(qzPKT_HEADER, chid) == 8);
static_assert(offsetof(qzPKT_HEADER, type) == 10);
static_assert(offsetof(qzPKT_HEADER, dlen) == 12);
static_assert(offsetof(qzPKT_HEADER, instrument) == 14);

constexpr uint32_t qzPKT_HEADER_SIZE = 16;
constexpr uint32_t qzPKT_HEADER_WORDS = 4;
constexpr uint16_t qzCHID_CONFIG = 0x8000;
constexpr uint16_t qzREQUEST_BIT = 0x80;

// Byte length of a packet from its header.
constexpr uint32_t qzPacketBytes(const qzPKT_HEADER& header) {
  return qzPKT_HEADER_SIZE + 4u * header.dlen;
}
