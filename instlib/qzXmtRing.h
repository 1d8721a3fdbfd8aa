#pragma once
// A transmit ring: many writers in any number of processes, one consumer (the pump).
//
// Layout: u32 packets consumed, u32 head, u32 tail, u32 last start index, u32 length in
// words, then the data area. Packets lie end to end; a packet never wraps inside
// itself: one that starts at or before the last start index may run into the margin
// behind it, and the head then goes back to 0.
//
// Writers reserve a slot by compare-and-swap on the head, copy words 2.. of the packet,
// then publish with the time stamp: the high word first, then the low word (never 0,
// never qzXMT_DROPPED_MARK) by a compare-and-swap from 0 with release order. A slot
// whose first word is 0 or the mark is not published. The consumer takes published
// packets at the tail, zeroes them and moves the tail; it takes only slots inside
// [tail, head), and only packets that end inside it.
//
// A reservation left unpublished for about a second (its writer died, or was stopped)
// is dropped: the consumer puts qzXMT_DROPPED_MARK into its first word, so the writer's
// late publication fails; such a writer takes back what it wrote and queues the packet
// anew. When the dropped writer's own length is known and the packets behind it up to
// the head are whole and published, only its own slot is dropped; otherwise everything
// reserved up to the head. The last word of the ring (never part of a packet: the
// margin is longer than any packet) counts the packets dropped, for any program to read.
//
// Everything in a ring can be written by any attached program, so every index and
// length read from it is checked before use: the ring's length and last start index
// come from the size of the mapping (the consumer writes them back when they were
// overwritten) and the consumer keeps its own copy of the tail. These functions work
// on any ring laid out this way, whatever its length (tests use small ones).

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
// First word of a dropped reservation: never a published low time word.
constexpr uint32_t qzXMT_DROPPED_MARK = 0xFFFFFFFFu;
static_assert(qzMAX_PACKET_WORDS + 1 < qzXMT_MARGIN_WORDS, "a packet at the last start index never reaches the last word");

// Bytes of a ring of `lengthWords` data words.
constexpr size_t qzXmtRingBytes(uint32_t lengthWords) { return qzXMT_DATA + size_t(lengthWords) * 4; }
// The count of dropped packets: the ring's last word.
constexpr size_t qzXmtDroppedOffset(size_t ringBytes) { return ringBytes - 4; }

// Writes the length and the last start index (length - margin) into a zero ring.
void qzXmtRingInit(uint8_t* ring, uint32_t lengthWords);

enum class qzXmtPut { Published, NoRoom };

// Where this process has made the system give memory to the ring (the words
// [from, to)): a writer asks for the pages of a slot, and a chunk beyond, before it
// takes the slot, so that a full shared-memory file system refuses the packet instead
// of killing the writer. Without one (null), nothing is asked for.
struct qzXmtReady {
  uint32_t from = 0;
  uint32_t to = 0;
};
constexpr uint32_t qzXMT_RESERVE_CHUNK_WORDS = 1u << 18;  // 1 MiB

// One attempt to queue `packet` with time stamp `stamp` (its low word is made non-zero).
// A lost race for the head is retried at once, and so is a reservation the consumer
// dropped before it was published; only a ring without room for it (or a ring whose
// head or tail is damaged, until the consumer's next take) gives NoRoom. The packet's
// length must be valid.
qzXmtPut qzXmtTryPut(uint8_t* ring, size_t ringBytes, const qzPKT_HEADER* packet, uint64_t stamp,
                     qzXmtReady* ready = nullptr);

// The same in two steps, for a writer that must be seen stopped in between: reserve a
// slot (nullptr words when there is no room; the length is written at once), then copy
// the packet and publish it. Publishing fails (false; what was written is taken back)
// when the consumer dropped the reservation because it stayed unpublished too long.
struct qzXmtSlot {
  uint32_t* words = nullptr;
  uint32_t n = 0;
};
qzXmtSlot qzXmtReserve(uint8_t* ring, size_t ringBytes, const qzPKT_HEADER* packet, qzXmtReady* ready = nullptr);
bool qzXmtPublish(const qzXmtSlot& slot, const qzPKT_HEADER* packet, uint64_t stamp);

// Queues with up to three attempts 10 ms apart: 0, or 4 (ring full), 7 (packet too long).
int qzXmtPutPacket(uint8_t* ring, size_t ringBytes, const qzPKT_HEADER* packet, uint64_t stamp,
                   qzXmtReady* ready = nullptr);

// At the ring's creation: memory for its header, its last page and its first chunk.
// False when the system has no room for them.
bool qzXmtReserveStart(uint8_t* ring, size_t ringBytes);

// Consumer state of one ring: the copy of the packet last taken and the watch on a
// reserved slot that stays unpublished.
struct qzXmtConsumer {
  alignas(8) uint8_t packet[qzMAX_PACKET_BYTES];
  uint32_t watchedTail;
  int64_t watchedSinceNs;
  bool watching;
  uint32_t dropped;  // times the consumer had to drop a stuck or damaged span
  bool started;      // `tail` holds the tail (taken from the ring at the first take)
  uint32_t tail;     // the tail as this consumer last wrote it
  uint32_t repairs;  // times the consumer had to restore a damaged header word
  bool discarding;        // takes drop what they find until the tail reaches...
  uint32_t discardUntil;  // ...the head as it was when the discard was asked for
};

// How long a reserved slot may stay unpublished before the consumer drops it (a writer
// that died between reserving and publishing must not block the ring for good).
constexpr int64_t qzXMT_STUCK_SLOT_NS = 1000000000;

// Takes the next published packet: copies it into consumer->packet, zeroes its slot,
// counts it and advances the tail. nullptr when no packet is published at the tail.
// A slot left unpublished for qzXMT_STUCK_SLOT_NS is dropped (see above); a slot with
// an impossible length drops everything reserved up to the head. Damaged header words
// are restored first: the length and last start index from the ring's size, the tail
// from the consumer's copy, a head out of range to the tail.
const qzPKT_HEADER* qzXmtTake(uint8_t* ring, size_t ringBytes, qzXmtConsumer* consumer);

// Drops everything queued up to the head as it is now (an instrument reset starts
// clean): the packets published already at once, the slots still being written by the
// takes that follow, as soon as they are published (or dropped by the watchdog); what is
// queued after this call is taken as usual. Dropped packets are counted with the
// others; returns how many were dropped at once.
uint32_t qzXmtDiscardQueued(uint8_t* ring, size_t ringBytes, qzXmtConsumer* consumer);

// Packets the consumer of the ring has dropped so far.
uint32_t qzXmtDroppedCount(const uint8_t* ring, size_t ringBytes);

// What is queued in a ring at one moment: its tail and head then. The consumer has taken
// everything queued at that moment once its tail has passed that head (the tail laps the
// ring at most once while anybody waits for it: a lap takes hundreds of megabytes).
struct qzXmtMark {
  uint32_t tail = 0;
  uint32_t head = 0;
};
qzXmtMark qzXmtMarkNow(const uint8_t* ring);
bool qzXmtTakenUpTo(const uint8_t* ring, const qzXmtMark& mark);
