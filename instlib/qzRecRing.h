#pragma once
// The receive ring: one writer (the pump), any number of readers, each with its own
// position.
//
// Layout: u32 packets written, u64 time stamp of the newest packet (unaligned: kept as
// two 32-bit words), u32 wrap count, u32 write index in words, then the data area.
// A packet starts at the write index; when the advanced index passes the last start
// index (data length - 14,520) the index goes back to 0 and the wrap count grows, so no
// packet wraps inside itself.
//
// The writer publishes the body, then the newest time, then the index (on a wrap: index
// 0 first, then the wrap count), then the packet counter last, each with release
// stores. Readers read the counter first and the wrap count before the index. Counters
// are compared modulo 2^32. These functions take the data length so that tests can use
// small rings.

#include "instlib/qzPacket.h"

#include <cstddef>
#include <cstdint>

constexpr size_t qzREC_WRITTEN = 0;
constexpr size_t qzREC_TIME_LOW = 4;
constexpr size_t qzREC_TIME_HIGH = 8;
constexpr size_t qzREC_WRAP = 12;
constexpr size_t qzREC_INDEX = 16;
constexpr size_t qzREC_DATA = 20;
constexpr uint32_t qzREC_DATA_WORDS = 134217728;
constexpr uint32_t qzREC_MARGIN_WORDS = 14520;

constexpr size_t qzRecRingBytes(uint32_t dataWords) { return qzREC_DATA + size_t(dataWords) * 4; }

// Load level of the receive ring: the quarter of the ring between a reader and the writer.
enum qzLevelOfConcern : unsigned {
  qzLOC_LOW = 0,
  qzLOC_MEDIUM = 1,
  qzLOC_HIGH = 2,
  qzLOC_CRITICAL = 3,
};

// Position of one reader.
struct qzRecReader {
  uint32_t wrapSeen;
  uint32_t readIndex;  // in words from the data area
  uint32_t packetsRead;
  uint64_t lastTime;
};

// Writer: appends one packet and publishes it. 0, or 7 when its length is not valid.
int qzRecRingWrite(uint8_t* ring, uint32_t dataWords, const qzPKT_HEADER* packet);

// The same in two steps, for a writer that builds the packet in place: where the next
// packet goes (the margin behind it holds qzMAX_PACKET_WORDS), then the publication of
// the packet written there, its length from its own dlen: 0, or 7 (nothing published).
uint8_t* qzRecRingWritePosition(uint8_t* ring, uint32_t dataWords);
int qzRecRingPublish(uint8_t* ring, uint32_t dataWords);

// The newest time stamp written (re-read until both halves belong together).
uint64_t qzRecRingTime(const uint8_t* ring);

// The next unread packet, or nullptr. A packet whose length or position is impossible
// (the reader was overrun while reading) resynchronises the reader and gives nullptr.
const qzPKT_HEADER* qzRecRingNext(const uint8_t* ring, uint32_t dataWords, qzRecReader* reader);

// Level and overrun: 0, or 12 (overrun; the reader has been resynchronised, level 3).
// `pending` (optional) receives packets written but not yet read.
int qzRecRingCheck(const uint8_t* ring, uint32_t dataWords, qzRecReader* reader, unsigned* level, unsigned* pending);

// Moves the reader to the writer's current position.
void qzRecRingResync(const uint8_t* ring, qzRecReader* reader);
