#include "instlib/qzXmtRing.h"

#include "instlib/qzInstance.h"
#include "instlib/qzWordCopy.h"
#include "platform/kernel/Atomics.h"
#include "platform/kernel/Clock.h"

#include <cstdio>
#include <cstring>
#include <ctime>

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

// The ring's length and last start index, when they fit the mapping and leave room for
// the longest packet behind the last start index.
[[gnu::always_inline]] inline bool ReadGeometry(const uint8_t* ring, size_t ringBytes, Geometry* g) {
  if (ringBytes < qzXMT_DATA) return false;
  g->length = LoadRelaxed(WordAt(ring, qzXMT_LENGTH));
  g->lastStart = LoadRelaxed(WordAt(ring, qzXMT_LAST_START));
  return uint64_t(g->length) <= (ringBytes - qzXMT_DATA) / 4 &&
         uint64_t(g->lastStart) + qzMAX_PACKET_WORDS <= g->length;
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

// Zeroes [from, to) of the data area, `to` bounded by the ring's length.
void ZeroWords(uint8_t* ring, uint32_t from, uint32_t to) {
  if (to > from) std::memset(DataWord(ring, from), 0, size_t(to - from) * 4);
}

// Gives up everything reserved between the tail and the head.
void DropReserved(uint8_t* ring, const Geometry& g, uint32_t tail, qzXmtConsumer* consumer, const char* why) {
  uint32_t head = LoadAcquire(WordAt(ring, qzXMT_HEAD));
  if (head > g.lastStart) head = 0;
  if (head >= tail) {
    ZeroWords(ring, tail, head);
  } else {
    ZeroWords(ring, tail, g.lastStart + qzMAX_PACKET_WORDS);
    ZeroWords(ring, 0, head);
  }
  StoreRelease(WordAt(ring, qzXMT_TAIL), head);
  consumer->watching = false;
  ++consumer->dropped;
  std::fprintf(stderr, "instlib: transmit ring: %s; dropped the packets reserved from word %u to %u\n", why, tail,
               head);
}

}  // namespace

void qzXmtRingInit(uint8_t* ring, uint32_t lengthWords) {
  StoreRelaxed(WordAt(ring, qzXMT_LENGTH), lengthWords);
  StoreRelease(WordAt(ring, qzXMT_LAST_START), lengthWords - qzXMT_MARGIN_WORDS);
}

qzXmtPut qzXmtTryPut(uint8_t* ring, size_t ringBytes, const qzPKT_HEADER* packet, uint64_t stamp) {
  Geometry g;
  const uint32_t n = packet->dlen + qzPKT_HEADER_WORDS;
  if (!ReadGeometry(ring, ringBytes, &g) || n > qzMAX_PACKET_WORDS) return qzXmtPut::NoRoom;
  uint32_t* headWord = WordAt(ring, qzXMT_HEAD);
  uint32_t head = LoadAcquire(headWord);
  for (;;) {
    const uint32_t tail = LoadAcquire(WordAt(ring, qzXMT_TAIL));
    uint32_t next = 0;
    if (head > g.lastStart || tail > g.lastStart || !HasRoom(head, tail, n, g.lastStart, &next))
      return qzXmtPut::NoRoom;
    if (CompareExchange(headWord, head, next)) break;
    // Another writer moved the head: try again at once with the new one.
  }
  uint32_t* slot = DataWord(ring, head);
  const auto* words = reinterpret_cast<const uint32_t*>(packet);
  qzCopyWords(slot + 2, words + 2, n - 2);
  uint32_t low = static_cast<uint32_t>(stamp);
  if (low == 0) low = 1;  // a zero first word means "not published"
  StoreRelaxed(slot + 1, static_cast<uint32_t>(stamp >> 32));
  StoreRelease(slot, low);
  return qzXmtPut::Published;
}

int qzXmtPutPacket(uint8_t* ring, size_t ringBytes, const qzPKT_HEADER* packet, uint64_t stamp) {
  if (!qzPacketLengthValid(packet->dlen)) return qzRESULT_BAD_INDEX;
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (attempt) Sleep10ms();
    if (qzXmtTryPut(ring, ringBytes, packet, stamp) == qzXmtPut::Published) return 0;
  }
  return qzRESULT_RING_FULL;
}

const qzPKT_HEADER* qzXmtTake(uint8_t* ring, size_t ringBytes, qzXmtConsumer* consumer) {
  Geometry g;
  if (!ReadGeometry(ring, ringBytes, &g)) return nullptr;
  uint32_t tail = LoadRelaxed(WordAt(ring, qzXMT_TAIL));
  if (tail > g.lastStart) {
    DropReserved(ring, g, tail > g.length ? g.length : tail, consumer, "tail out of range");
    return nullptr;
  }
  uint32_t* slot = DataWord(ring, tail);
  if (LoadAcquire(slot) == 0) {
    if (LoadAcquire(WordAt(ring, qzXMT_HEAD)) == tail) {
      consumer->watching = false;
      return nullptr;
    }
    const int64_t now = MonotonicNs();
    if (!consumer->watching || consumer->watchedTail != tail) {
      consumer->watching = true;
      consumer->watchedTail = tail;
      consumer->watchedSinceNs = now;
    } else if (now - consumer->watchedSinceNs >= qzXMT_STUCK_SLOT_NS) {
      DropReserved(ring, g, tail, consumer, "a reserved slot stayed unpublished");
    }
    return nullptr;
  }
  consumer->watching = false;
  const uint32_t dlen = reinterpret_cast<const qzPKT_HEADER*>(slot)->dlen;
  const uint32_t n = dlen + qzPKT_HEADER_WORDS;
  if (n > qzMAX_PACKET_WORDS || uint64_t(tail) + n > g.length) {
    DropReserved(ring, g, tail, consumer, "a slot carries an impossible length");
    return nullptr;
  }
  qzCopyWords(reinterpret_cast<uint32_t*>(consumer->packet), slot, n);
  qzClearWords(slot, n);
  StoreRelaxed(WordAt(ring, qzXMT_CONSUMED), LoadRelaxed(WordAt(ring, qzXMT_CONSUMED)) + 1);
  uint32_t next = tail + n;
  if (next > g.lastStart) next = 0;  // where the writer moved the head back to 0
  StoreRelease(WordAt(ring, qzXMT_TAIL), next);
  return reinterpret_cast<const qzPKT_HEADER*>(consumer->packet);
}
