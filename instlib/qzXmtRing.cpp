#include "instlib/qzXmtRing.h"

#include "instlib/qzInstance.h"
#include "instlib/qzWordCopy.h"
#include "platform/kernel/Atomics.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Log.h"
#include "platform/kernel/SharedMemory.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <sys/mman.h>
#include <unistd.h>

using platform::CompareExchange;
using platform::LoadAcquire;
using platform::LoadRelaxed;
using platform::MonotonicNs;
using platform::StoreRelaxed;
using platform::StoreRelease;
using platform::WordAt;

namespace {

struct Geometry {
  uint32_t length;
  uint32_t lastStart;
};

// The ring's length and last start index from the size of its mapping: the header words
// that also hold them can be overwritten by any program.
bool RingGeometry(size_t ringBytes, Geometry* g) {
  if (ringBytes < qzXmtRingBytes(qzXMT_MARGIN_WORDS + 1) || (ringBytes - qzXMT_DATA) / 4 > UINT32_MAX) return false;
  g->length = static_cast<uint32_t>((ringBytes - qzXMT_DATA) / 4);
  g->lastStart = g->length - qzXMT_MARGIN_WORDS;
  return true;
}

uint32_t* DataWord(uint8_t* ring, uint32_t index) { return WordAt(ring, qzXMT_DATA + size_t(index) * 4); }

void Sleep10ms() {
  timespec ts{0, 10000000};
  nanosleep(&ts, nullptr);
}

// Room for n words at `head` with the consumer at `tail`; `next` receives the head
// after the packet (0 when the packet ends the lap).
bool HasRoom(uint32_t head, uint32_t tail, uint32_t n, uint32_t lastStart, uint32_t* next) {
  const uint32_t end = head + n;
  if (end > lastStart) {
    *next = 0;
    return tail <= head && tail != 0;
  }
  *next = end;
  return tail <= head || end < tail;  // strictly: the head never catches the tail
}

// Where the packet of n words at `tail` ends (0 when it ends the lap), when it ends
// inside what is reserved up to `head`; false for a packet that runs past the head.
bool EndsInsideReserved(uint32_t tail, uint32_t n, uint32_t head, const Geometry& g, uint32_t* next) {
  if (n < qzPKT_HEADER_WORDS || n > qzMAX_PACKET_WORDS) return false;
  const uint32_t end = tail + n;
  *next = end > g.lastStart ? 0 : end;
  if (head > tail) return end <= head;
  return end <= g.lastStart || head <= tail;  // head behind the tail: the lap ends first
}

// Whether the page holding `p` was ever written (a page of shared memory nobody wrote
// holds no data, and touching it would make the system give it memory).
bool PageInUse(const void* p) {
  static const uintptr_t kPage = uintptr_t(sysconf(_SC_PAGESIZE));
  unsigned char resident = 1;
  void* page = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(p) & ~(kPage - 1));
  return mincore(page, 1, &resident) != 0 || (resident & 1) != 0;  // unknown: treat as in use
}

// Fills [from, to) with `value`, leaving out pages nobody ever wrote.
void FillWords(uint8_t* ring, uint32_t from, uint32_t to, uint32_t value) {
  static const uint32_t kPageWords = uint32_t(sysconf(_SC_PAGESIZE) / 4);
  for (uint32_t i = from; i < to;) {
    uint32_t* word = DataWord(ring, i);
    const uint32_t pageEnd = i + (kPageWords - uint32_t((reinterpret_cast<uintptr_t>(word) / 4) % kPageWords));
    const uint32_t end = pageEnd < to ? pageEnd : to;
    if (PageInUse(word))
      for (; i < end; ++i) StoreRelaxed(DataWord(ring, i), value);
    i = end;
  }
}

void CountDropped(uint8_t* ring, size_t ringBytes, uint32_t packets) {
  uint32_t* count = WordAt(ring, qzXmtDroppedOffset(ringBytes));
  StoreRelease(count, LoadRelaxed(count) + packets);
}

// Marks [from, from + n) as dropped, or with n = 0 everything from `from` up to the
// head (wrapping after the last packet of the lap): every word holds the mark, so a
// writer still filling a slot in it fails to publish (and queues its packet again),
// and the consumer never mistakes a word of it for a published packet.
void MarkSpan(uint8_t* ring, const Geometry& g, uint32_t from, uint32_t n, uint32_t head) {
  if (n != 0) {
    FillWords(ring, from, from + n, qzXMT_DROPPED_MARK);
  } else if (head > from) {
    FillWords(ring, from, head, qzXMT_DROPPED_MARK);
  } else {
    FillWords(ring, from, g.lastStart + qzMAX_PACKET_WORDS, qzXMT_DROPPED_MARK);
    FillWords(ring, 0, head, qzXMT_DROPPED_MARK);
  }
}

// Walks the published packets from `from` towards the head.
struct Walk {
  uint32_t packets;  // whole published packets passed
  bool whole;        // it reached the head, or an unpublished slot after a published packet
};

Walk WalkPublished(uint8_t* ring, const Geometry& g, uint32_t from, uint32_t head) {
  Walk walk{0, true};
  for (uint32_t at = from; at != head; ++walk.packets) {
    const uint32_t* slot = DataWord(ring, at);
    const uint32_t first = LoadAcquire(slot);
    uint32_t next = 0;
    if (first == 0 || first == qzXMT_DROPPED_MARK) return {walk.packets, walk.packets > 0};
    if (at > g.lastStart ||
        !EndsInsideReserved(at, reinterpret_cast<const qzPKT_HEADER*>(slot)->dlen + qzPKT_HEADER_WORDS, head, g, &next))
      return {walk.packets, false};
    at = next;
  }
  return walk;
}

// Gives up the reservation at the tail. A stuck one loses only its own slot when its
// length is known and the slots behind it are whole and published (up to the head or
// to a slot still being written); otherwise, and for a slot of impossible length,
// everything reserved up to the head goes. Returns the new tail.
uint32_t DropAtTail(uint8_t* ring, size_t ringBytes, const Geometry& g, uint32_t tail, uint32_t head, bool stuck,
                    qzXmtConsumer* consumer) {
  uint32_t* first = DataWord(ring, tail);
  uint32_t seen = 0;
  // Claim a stuck slot: its writer's publication, if it ever comes, must fail.
  if (stuck && !CompareExchange(first, seen, qzXMT_DROPPED_MARK) && seen != qzXMT_DROPPED_MARK) return tail;
  const uint32_t n = reinterpret_cast<const qzPKT_HEADER*>(first)->dlen + qzPKT_HEADER_WORDS;
  uint32_t own = 0;
  const bool inRange = EndsInsideReserved(tail, n, head, g, &own);
  const Walk behind = inRange ? WalkPublished(ring, g, own, head) : Walk{0, false};
  const bool ownOnly = stuck && inRange && behind.whole;
  StoreRelaxed(first, qzXMT_DROPPED_MARK);
  MarkSpan(ring, g, tail + 1, ownOnly ? n - 1 : 0, head);
  CountDropped(ring, ringBytes, 1 + (ownOnly ? 0 : behind.packets));
  consumer->watching = false;
  ++consumer->dropped;
  platform::LogWarning("instlib", "transmit ring: %s at word %u; dropped %s",
                       stuck ? "a reserved slot stayed unpublished" : "a slot carries an impossible length", tail,
                       ownOnly ? "that slot" : "everything reserved up to the head");
  return ownOnly ? own : head;
}

// Makes sure the system has memory for the slot of n words at `head` (and a chunk
// beyond, within the lap), remembering what this process has made sure of.
bool MakeReady(uint8_t* ring, const Geometry& g, uint32_t head, uint32_t n, qzXmtReady* ready) {
  if (head >= ready->from && uint64_t(head) + n <= ready->to) return true;
  const uint32_t to = static_cast<uint32_t>(std::min<uint64_t>(g.length, uint64_t(head) + n + qzXMT_RESERVE_CHUNK_WORDS));
  if (!platform::ReservePages(DataWord(ring, head), size_t(to - head) * 4)) {
    static std::atomic<bool> told{false};
    if (!told.exchange(true))
      platform::LogError("instlib", "no room left in /dev/shm for a transmit ring to grow; packets are refused");
    return false;
  }
  *ready = {head, to};
  return true;
}

// Puts back header words that some program overwrote: the length and last start index
// from the ring's size, the tail from the consumer's own copy.
void RestoreHeader(uint8_t* ring, const Geometry& g, qzXmtConsumer* consumer) {
  uint32_t* tailWord = WordAt(ring, qzXMT_TAIL);
  if (!consumer->started) {
    consumer->started = true;
    consumer->tail = LoadRelaxed(tailWord);
    if (consumer->tail > g.lastStart) consumer->tail = LoadRelaxed(WordAt(ring, qzXMT_HEAD));
    if (consumer->tail > g.lastStart) consumer->tail = 0;
  }
  bool repaired = false;
  auto restore = [&](uint32_t* word, uint32_t value) {
    if (LoadRelaxed(word) == value) return;
    StoreRelease(word, value);
    repaired = true;
  };
  restore(WordAt(ring, qzXMT_LENGTH), g.length);
  restore(WordAt(ring, qzXMT_LAST_START), g.lastStart);
  restore(tailWord, consumer->tail);
  if (repaired) {
    ++consumer->repairs;
    platform::LogWarning("instlib", "transmit ring: damaged header words restored");
  }
}

}  // namespace

void qzXmtRingInit(uint8_t* ring, uint32_t lengthWords) {
  StoreRelaxed(WordAt(ring, qzXMT_LENGTH), lengthWords);
  StoreRelease(WordAt(ring, qzXMT_LAST_START), lengthWords - qzXMT_MARGIN_WORDS);
}

qzXmtSlot qzXmtReserve(uint8_t* ring, size_t ringBytes, const qzPKT_HEADER* packet, qzXmtReady* ready) {
  Geometry g;
  const uint32_t n = packet->dlen + qzPKT_HEADER_WORDS;
  if (!RingGeometry(ringBytes, &g) || n > qzMAX_PACKET_WORDS) return {};
  uint32_t* headWord = WordAt(ring, qzXMT_HEAD);
  uint32_t head = LoadAcquire(headWord);
  for (;;) {
    const uint32_t tail = LoadAcquire(WordAt(ring, qzXMT_TAIL));
    uint32_t next = 0;
    if (head > g.lastStart || tail > g.lastStart || !HasRoom(head, tail, n, g.lastStart, &next)) return {};
    if (ready && !MakeReady(ring, g, head, n, ready)) return {};
    if (CompareExchange(headWord, head, next)) break;
    // Another writer moved the head: try again at once with the new one.
  }
  uint32_t* slot = DataWord(ring, head);
  // A first word left behind by a dropped reservation of an earlier lap is not ours.
  if (uint32_t stale = LoadAcquire(slot); stale != 0) CompareExchange(slot, stale, 0);
  // The length first, so that a consumer that has to drop this slot knows its extent.
  qzCopyWords(slot + 2, reinterpret_cast<const uint32_t*>(packet) + 2, 2);
  return {slot, n};
}

bool qzXmtPublish(const qzXmtSlot& slot, const qzPKT_HEADER* packet, uint64_t stamp) {
  uint32_t low = static_cast<uint32_t>(stamp);
  if (low == 0) low = 1;  // a zero first word means "not published"
  if (low == qzXMT_DROPPED_MARK) low -= 1;
  qzCopyWords(slot.words + 4, reinterpret_cast<const uint32_t*>(packet) + 4, slot.n - 4);
  StoreRelaxed(slot.words + 1, static_cast<uint32_t>(stamp >> 32));
  uint32_t expected = 0;
  if (CompareExchange(slot.words, expected, low)) return true;
  // The consumer dropped this reservation while the writer was stopped: take back what
  // was written (it lies behind the tail now).
  qzClearWords(slot.words + 1, slot.n - 1);
  expected = qzXMT_DROPPED_MARK;
  CompareExchange(slot.words, expected, 0);
  return false;
}

qzXmtPut qzXmtTryPut(uint8_t* ring, size_t ringBytes, const qzPKT_HEADER* packet, uint64_t stamp,
                     qzXmtReady* ready) {
  for (;;) {
    const qzXmtSlot slot = qzXmtReserve(ring, ringBytes, packet, ready);
    if (!slot.words) return qzXmtPut::NoRoom;
    if (qzXmtPublish(slot, packet, stamp)) return qzXmtPut::Published;
    // Dropped while this writer was stopped: queue the packet anew.
  }
}

int qzXmtPutPacket(uint8_t* ring, size_t ringBytes, const qzPKT_HEADER* packet, uint64_t stamp,
                   qzXmtReady* ready) {
  if (!qzPacketLengthValid(packet->dlen)) return qzRESULT_BAD_INDEX;
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (attempt) Sleep10ms();
    if (qzXmtTryPut(ring, ringBytes, packet, stamp, ready) == qzXmtPut::Published) return 0;
  }
  return qzRESULT_RING_FULL;
}

bool qzXmtReserveStart(uint8_t* ring, size_t ringBytes) {
  Geometry g;
  qzXmtReady ready;
  return RingGeometry(ringBytes, &g) && platform::ReservePages(ring + qzXmtDroppedOffset(ringBytes), 4) &&
         platform::ReservePages(ring, qzXMT_DATA) && MakeReady(ring, g, 0, qzMAX_PACKET_WORDS, &ready);
}

namespace {

const qzPKT_HEADER* TakeAtTail(uint8_t* ring, size_t ringBytes, const Geometry& g, qzXmtConsumer* consumer) {
  const uint32_t tail = consumer->tail;
  uint32_t* headWord = WordAt(ring, qzXMT_HEAD);
  uint32_t head = LoadAcquire(headWord);
  if (head > g.lastStart) {
    // Nobody can reserve behind a head out of range: what lies at the tail is all
    // there is. Put the head back onto the tail.
    if (CompareExchange(headWord, head, tail)) {
      ++consumer->repairs;
      platform::LogWarning("instlib", "transmit ring: head out of range put back onto the tail");
    }
    consumer->watching = false;
    return nullptr;
  }
  if (head == tail) {
    consumer->watching = false;
    return nullptr;
  }
  uint32_t* slot = DataWord(ring, tail);
  uint32_t next = tail;
  const uint32_t first = LoadAcquire(slot);
  if (first == 0 || first == qzXMT_DROPPED_MARK) {
    const int64_t now = MonotonicNs();
    if (!consumer->watching || consumer->watchedTail != tail) {
      consumer->watching = true;
      consumer->watchedTail = tail;
      consumer->watchedSinceNs = now;
    } else if (now - consumer->watchedSinceNs >= qzXMT_STUCK_SLOT_NS) {
      next = DropAtTail(ring, ringBytes, g, tail, head, true, consumer);
    }
  } else if (const uint32_t n = reinterpret_cast<const qzPKT_HEADER*>(slot)->dlen + qzPKT_HEADER_WORDS;
             !EndsInsideReserved(tail, n, head, g, &next)) {
    next = DropAtTail(ring, ringBytes, g, tail, head, false, consumer);
  } else {
    consumer->watching = false;
    qzCopyWords(reinterpret_cast<uint32_t*>(consumer->packet), slot, n);
    qzClearWords(slot, n);
    StoreRelaxed(WordAt(ring, qzXMT_CONSUMED), LoadRelaxed(WordAt(ring, qzXMT_CONSUMED)) + 1);
    consumer->tail = next;
    StoreRelease(WordAt(ring, qzXMT_TAIL), next);
    return reinterpret_cast<const qzPKT_HEADER*>(consumer->packet);
  }
  if (next != tail) {
    consumer->tail = next;
    StoreRelease(WordAt(ring, qzXMT_TAIL), next);
  }
  return nullptr;
}

// Whether moving the tail from `from` to `to` (at most one lap) reached `mark`.
bool Reached(uint32_t from, uint32_t to, uint32_t mark) {
  if (from <= to) return from < mark && mark <= to;
  return mark > from || mark <= to;
}

// One take of a discard: drops the packet at the tail when it is published. False when
// there is nothing (more) to drop for now. The discard ends when the tail reaches the
// head it was asked up to, or when the ring is empty (a head put back onto the tail
// leaves nothing of what was queued).
bool DiscardAtTail(uint8_t* ring, size_t ringBytes, const Geometry& g, qzXmtConsumer* consumer) {
  const uint32_t from = consumer->tail;
  const bool dropped = TakeAtTail(ring, ringBytes, g, consumer) != nullptr;
  if (dropped) CountDropped(ring, ringBytes, 1);
  if (Reached(from, consumer->tail, consumer->discardUntil) || consumer->tail == LoadAcquire(WordAt(ring, qzXMT_HEAD)))
    consumer->discarding = false;
  return dropped && consumer->discarding;
}

}  // namespace

const qzPKT_HEADER* qzXmtTake(uint8_t* ring, size_t ringBytes, qzXmtConsumer* consumer) {
  Geometry g;
  if (!RingGeometry(ringBytes, &g)) return nullptr;
  RestoreHeader(ring, g, consumer);
  while (consumer->discarding && DiscardAtTail(ring, ringBytes, g, consumer)) {
  }
  return consumer->discarding ? nullptr : TakeAtTail(ring, ringBytes, g, consumer);
}

uint32_t qzXmtDiscardQueued(uint8_t* ring, size_t ringBytes, qzXmtConsumer* consumer) {
  Geometry g;
  if (!RingGeometry(ringBytes, &g)) return 0;
  RestoreHeader(ring, g, consumer);
  const uint32_t head = LoadAcquire(WordAt(ring, qzXMT_HEAD));
  if (head > g.lastStart) return 0;  // the next take puts the head back onto the tail
  const uint32_t before = qzXmtDroppedCount(ring, ringBytes);
  consumer->discarding = head != consumer->tail;
  consumer->discardUntil = head;
  while (consumer->discarding && DiscardAtTail(ring, ringBytes, g, consumer)) {
  }
  return qzXmtDroppedCount(ring, ringBytes) - before;
}

uint32_t qzXmtDroppedCount(const uint8_t* ring, size_t ringBytes) {
  return ringBytes >= qzXMT_DATA + 4 ? LoadAcquire(WordAt(ring, qzXmtDroppedOffset(ringBytes))) : 0;
}

qzXmtMark qzXmtMarkNow(const uint8_t* ring) {
  qzXmtMark mark;
  mark.tail = LoadAcquire(WordAt(ring, qzXMT_TAIL));
  mark.head = LoadAcquire(WordAt(ring, qzXMT_HEAD));
  return mark;
}

bool qzXmtTakenUpTo(const uint8_t* ring, const qzXmtMark& mark) {
  const uint32_t tail = LoadAcquire(WordAt(ring, qzXMT_TAIL));
  // What was queued lies from the marked tail to the marked head, across the lap's end
  // when the head had gone back to the start.
  if (mark.head >= mark.tail) return tail >= mark.head || tail < mark.tail;
  return tail >= mark.head && tail < mark.tail;
}
