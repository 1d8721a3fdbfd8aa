#pragma once
// A transmit ring: many writers in any number of processes, one consumer (the pump).
//
// Layout: u32 packets consumed, u32 head, u32 tail, u32 last start index, u32 length in
// words, then the data area. Packets lie end to end; a packet never wraps inside
// itself: one that starts at or before the last start index may run into the margin
// behind it, and the head then goes back to 0.
//
// Writers reserve a slot by compare-and-swap on the head, copy words 2.. of the packet,
// then publish with the time stamp: the high word first, then the low word (never 0)
// by an aligned 32-bit release store. A slot whose first word is 0 is not published.
// The consumer takes published packets at the tail, zeroes them and moves the tail.
//
// Everything in a ring can be written by any attached program, so every index and
// length read from it is checked before use. These functions work on any ring laid out
// this way, whatever its length (tests use small ones).

#include "instlib/qzPacket.h"

#include <cstddef>
#include <cstdint>

constexpr size_t qzXMT_CONSUMED = 0;
constexpr size_t qzXMT_HEAD = 4;
constexpr size_t qzXMT_TAIL = 8;
constexpr size_t qzXMT_LAST_START = 12;
constexpr size_t qzXMT_LENGTH = 16;
constexpr size_t qzXMT_DATA = 20;
// Words kept free behind the last start index for a packet that starts there.
constexpr uint32_t qzXMT_MARGIN_WORDS = 14521;
constexpr uint32_t qzXMT_GLOBAL_LENGTH_WORDS = 72600002;
constexpr uint32_t qzXMT_LOCAL_LENGTH_WORDS = 29040002;

// Bytes of a ring of `lengthWords` data words.
constexpr size_t qzXmtRingBytes(uint32_t lengthWords) { return qzXMT_DATA + size_t(lengthWords) * 4; }

// Writes the length and the last start index (length - margin) into a zero ring.
void qzXmtRingInit(uint8_t* ring, uint32_t lengthWords);

enum class qzXmtPut { Published, NoRoom };

// One attempt to queue `packet` with time stamp `stamp` (its low word is made non-zero).
// A lost race for the head is retried at once; only a ring without room for it (or a
// ring whose header is damaged) gives NoRoom. The packet's length must be valid.
qzXmtPut qzXmtTryPut(uint8_t* ring, size_t ringBytes, const qzPKT_HEADER* packet, uint64_t stamp);

// Queues with up to three attempts 10 ms apart: 0, or 4 (ring full), 7 (packet too long).
int qzXmtPutPacket(uint8_t* ring, size_t ringBytes, const qzPKT_HEADER* packet, uint64_t stamp);

// Consumer state of one ring: the copy of the packet last taken and the watch on a
// reserved slot that stays unpublished.
struct qzXmtConsumer {
  alignas(8) uint8_t packet[qzMAX_PACKET_BYTES];
  uint32_t watchedTail;
  int64_t watchedSinceNs;
  bool watching;
  uint32_t dropped;  // times the consumer had to drop a stuck or damaged span
};

// How long a reserved slot may stay unpublished before the consumer drops it (a writer
// that died between reserving and publishing must not block the ring for good).
constexpr int64_t qzXMT_STUCK_SLOT_NS = 1000000000;

// Takes the next published packet: copies it into consumer->packet, zeroes its slot,
// counts it and advances the tail. nullptr when no packet is published at the tail.
// A slot with an impossible length, or one left unpublished for qzXMT_STUCK_SLOT_NS,
// drops everything reserved up to the head.
const qzPKT_HEADER* qzXmtTake(uint8_t* ring, size_t ringBytes, qzXmtConsumer* consumer);
