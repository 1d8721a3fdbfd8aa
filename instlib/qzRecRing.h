#pragma once
// The receive ring: one writer (the pump), any number of readers, each with its own
// position.
//
// Layout: u32 packets written, u64 time stamp of the newest packet (unaligned: kept as
// two 32-bit words), u32 wrap count, u32 write index in words, then the data area.
// A packet starts at the write index; when the advanced index passes the last start
// index (data length - 14,520) the index goes back to 0 and the wrap count grows, so no
// packet wraps inside itself. The margin is far longer than any packet, so the last
// word of the data area is never part of one: it holds the writer's sequence word.
//
// The writer publishes the body first. Then it makes the sequence word odd, stores the
// newest time, the index and wrap count and the packet counter, and makes the sequence
// word even again. A reader that needs several of these words together (a reader taking
// up the writer's position, the time stamp, the check that a reader was not lapped)
// takes them between two equal even readings of the sequence word, so the count, the
// position and the time it gets always belong to the same packet. Readers that only
// wait for packets read the counter (published with release order after the body).
// Counters are compared modulo 2^32. These functions take the data length so that tests
// can use small rings.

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
// The writer's sequence word: the last word of the data area.
constexpr size_t qzRecRingSequenceOffset(uint32_t dataWords) { return qzRecRingBytes(dataWords) - 4; }
// The words of the data area the writer has made the system give memory for (it asks
// for more ahead of itself, a chunk at a time, so that a full shared-memory file system
// stops the writer instead of killing it): the word before the sequence word.
constexpr size_t qzRecRingReservedOffset(uint32_t dataWords) { return qzRecRingBytes(dataWords) - 8; }
constexpr uint32_t qzREC_RESERVE_CHUNK_WORDS = 1u << 19;  // 2 MiB
static_assert(qzMAX_PACKET_WORDS + 1 < qzREC_MARGIN_WORDS, "a packet at the last start index never reaches the sequence word");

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
  // Set when qzRecRingNext found the reader lapped or out of step and moved it to the
  // writer: the next qzRecRingCheck reports the overrun.
  bool lostStep;
};

// Writer, at the ring's creation: gets memory for the ring's header, its last page and
// its first chunk. False when the system has no room for them.
bool qzRecRingReserveStart(uint8_t* ring, uint32_t dataWords);

// Writer: appends one packet and publishes it. 0; 7 when its length is not valid; 4 when
// the system has no room left for the ring to grow (nothing written).
int qzRecRingWrite(uint8_t* ring, uint32_t dataWords, const qzPKT_HEADER* packet);

// The same in two steps, for a writer that builds the packet in place: where the next
// packet goes (the margin behind it holds qzMAX_PACKET_WORDS; nullptr when the system
// has no room left for the ring to grow), then the publication of the packet written
// there, its length from its own dlen: 0, or 7 (nothing published).
uint8_t* qzRecRingWritePosition(uint8_t* ring, uint32_t dataWords);
int qzRecRingPublish(uint8_t* ring, uint32_t dataWords);

// The newest time stamp written, both halves from the same packet.
uint64_t qzRecRingTime(const uint8_t* ring, uint32_t dataWords = qzREC_DATA_WORDS);

// The next unread packet, or nullptr. Before a packet is handed out the reader checks
// that the writer has not come round to it and that it lies inside what the writer has
// published; a reader found lapped or out of step (or a packet of impossible length) is
// moved to the writer, gets nullptr, and its next qzRecRingCheck reports the overrun.
const qzPKT_HEADER* qzRecRingNext(const uint8_t* ring, uint32_t dataWords, qzRecReader* reader);

// Level and overrun: 0, or 12 (overrun; the reader has been resynchronised, level 3).
// `pending` (optional) receives packets written but not yet read.
int qzRecRingCheck(const uint8_t* ring, uint32_t dataWords, qzRecReader* reader, unsigned* level, unsigned* pending);

// Moves the reader to the writer's current position: the count and the index it takes
// belong to the same packet, whatever the writer is doing meanwhile. (A program that
// moves its reader itself knows it skipped: the next check reports no overrun.)
void qzRecRingResync(const uint8_t* ring, qzRecReader* reader, uint32_t dataWords = qzREC_DATA_WORDS);
