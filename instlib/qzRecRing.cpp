#include "instlib/qzRecRing.h"

#include "instlib/qzInstance.h"
#include "instlib/qzWordCopy.h"
#include "platform/kernel/Atomics.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Log.h"
#include "platform/kernel/SharedMemory.h"

#include <algorithm>
#include <atomic>
#include <sched.h>

using platform::LoadAcquire;
using platform::LoadRelaxed;
using platform::StoreRelaxed;
using platform::StoreRelease;
using platform::WordAt;

namespace {

uint32_t LastStart(uint32_t dataWords) { return dataWords - qzREC_MARGIN_WORDS; }

const uint32_t* DataWord(const uint8_t* ring, uint32_t index) {
  return WordAt(ring, qzREC_DATA + size_t(index) * 4);
}

// The writer's words, all from the moment between two publications.
struct WriterPosition {
  uint32_t written;
  uint32_t wrap;
  uint32_t index;
  uint64_t time;
};

// Takes the writer's words between two equal even readings of the sequence word. A
// writer that died inside a publication leaves the word odd for good: after
// kGiveUpNs of trying the words are taken as they are.
constexpr int64_t kGiveUpNs = 200000000;

WriterPosition ReadWriter(const uint8_t* ring, uint32_t dataWords) {
  const uint32_t* sequence = WordAt(ring, qzRecRingSequenceOffset(dataWords));
  WriterPosition w{};
  int64_t since = 0;
  for (uint32_t attempt = 1;; ++attempt) {
    const uint32_t before = LoadAcquire(sequence);
    w.written = LoadAcquire(WordAt(ring, qzREC_WRITTEN));
    w.wrap = LoadAcquire(WordAt(ring, qzREC_WRAP));
    w.index = LoadAcquire(WordAt(ring, qzREC_INDEX));
    const uint32_t low = LoadAcquire(WordAt(ring, qzREC_TIME_LOW));
    const uint32_t high = LoadAcquire(WordAt(ring, qzREC_TIME_HIGH));
    w.time = (uint64_t(high) << 32) | low;
    if ((before & 1) == 0 && LoadAcquire(sequence) == before) return w;
    if (attempt % 64 != 0) continue;
    sched_yield();  // the writer may be waiting for this processor
    const int64_t now = platform::MonotonicNs();
    if (since == 0) since = now;
    if (now - since >= kGiveUpNs) return w;
  }
}

// Whether the writer at (wrap, index) has come round to, or within a margin of, the
// reader's position one lap later.
bool Lapped(const qzRecReader& reader, uint32_t wrap, uint32_t index) {
  const uint32_t laps = wrap - reader.wrapSeen;
  return laps > 1 || (laps == 1 && uint64_t(index) + qzREC_MARGIN_WORDS >= reader.readIndex);
}

// Whether the n words at the reader's position are a packet the writer has published
// and not yet come round to: behind the writer in the same lap, or far enough ahead of
// it one lap later.
bool HoldsPublishedPacket(const qzRecReader& reader, uint32_t n, const WriterPosition& w) {
  if (w.wrap == reader.wrapSeen) return uint64_t(reader.readIndex) + n <= w.index;
  return !Lapped(reader, w.wrap, w.index);
}

// Makes sure the system has memory for the words up to `end` (and a chunk beyond).
bool ReserveUpTo(uint8_t* ring, uint32_t dataWords, uint64_t end) {
  uint32_t* reservedWord = WordAt(ring, qzRecRingReservedOffset(dataWords));
  const uint32_t reserved = LoadRelaxed(reservedWord);
  if (end <= reserved) return true;
  const uint64_t want = std::min<uint64_t>(dataWords, end + qzREC_RESERVE_CHUNK_WORDS);
  if (!platform::ReservePages(ring + qzREC_DATA + size_t(reserved) * 4, size_t(want - reserved) * 4)) {
    static std::atomic<bool> told{false};
    if (!told.exchange(true))
      platform::LogError("instlib", "no room left in /dev/shm for the receive ring to grow; packets are not written");
    return false;
  }
  StoreRelaxed(reservedWord, static_cast<uint32_t>(want));
  return true;
}

void LoseStep(const uint8_t* ring, uint32_t dataWords, qzRecReader* reader) {
  qzRecRingResync(ring, reader, dataWords);
  reader->lostStep = true;
}

}  // namespace

bool qzRecRingReserveStart(uint8_t* ring, uint32_t dataWords) {
  return platform::ReservePages(ring + qzRecRingReservedOffset(dataWords), 8) &&
         platform::ReservePages(ring, qzREC_DATA) && ReserveUpTo(ring, dataWords, qzMAX_PACKET_WORDS);
}

int qzRecRingWrite(uint8_t* ring, uint32_t dataWords, const qzPKT_HEADER* packet) {
  if (!qzPacketLengthValid(packet->dlen)) return qzRESULT_BAD_INDEX;
  uint8_t* at = qzRecRingWritePosition(ring, dataWords);
  if (!at) return qzRESULT_RING_FULL;
  qzCopyWords(reinterpret_cast<uint32_t*>(at), reinterpret_cast<const uint32_t*>(packet),
              packet->dlen + qzPKT_HEADER_WORDS);
  return qzRecRingPublish(ring, dataWords);
}

uint8_t* qzRecRingWritePosition(uint8_t* ring, uint32_t dataWords) {
  uint32_t index = LoadRelaxed(WordAt(ring, qzREC_INDEX));
  if (index > LastStart(dataWords)) index = 0;  // only this writer moves it; never trust it blindly
  if (!ReserveUpTo(ring, dataWords, uint64_t(index) + qzMAX_PACKET_WORDS)) return nullptr;
  return ring + qzREC_DATA + size_t(index) * 4;
}

int qzRecRingPublish(uint8_t* ring, uint32_t dataWords) {
  uint8_t* at = qzRecRingWritePosition(ring, dataWords);
  if (!at) return qzRESULT_RING_FULL;
  const auto* packet = reinterpret_cast<const qzPKT_HEADER*>(at);
  if (!qzPacketLengthValid(packet->dlen)) return qzRESULT_BAD_INDEX;
  uint32_t index = static_cast<uint32_t>((at - ring - qzREC_DATA) / 4);
  uint32_t* sequence = WordAt(ring, qzRecRingSequenceOffset(dataWords));
  const uint32_t even = LoadRelaxed(sequence) & ~1u;
  StoreRelaxed(sequence, even + 1);
  std::atomic_thread_fence(std::memory_order_release);  // odd before any word below changes
  StoreRelease(WordAt(ring, qzREC_TIME_LOW), static_cast<uint32_t>(packet->time));
  StoreRelease(WordAt(ring, qzREC_TIME_HIGH), static_cast<uint32_t>(packet->time >> 32));
  index += packet->dlen + qzPKT_HEADER_WORDS;
  if (index > LastStart(dataWords)) {
    // Index first, then the wrap count: a reader that sees the new lap sees index 0.
    StoreRelease(WordAt(ring, qzREC_INDEX), 0);
    StoreRelease(WordAt(ring, qzREC_WRAP), LoadRelaxed(WordAt(ring, qzREC_WRAP)) + 1);
  } else {
    StoreRelease(WordAt(ring, qzREC_INDEX), index);
  }
  StoreRelease(WordAt(ring, qzREC_WRITTEN), LoadRelaxed(WordAt(ring, qzREC_WRITTEN)) + 1);
  StoreRelease(sequence, even + 2);
  return 0;
}

uint64_t qzRecRingTime(const uint8_t* ring, uint32_t dataWords) { return ReadWriter(ring, dataWords).time; }

const qzPKT_HEADER* qzRecRingNext(const uint8_t* ring, uint32_t dataWords, qzRecReader* reader) {
  const uint32_t written = LoadAcquire(WordAt(ring, qzREC_WRITTEN));
  if (static_cast<int32_t>(written - reader->packetsRead) <= 0) return nullptr;
  const uint32_t index = reader->readIndex;
  if (index > LastStart(dataWords)) {
    LoseStep(ring, dataWords, reader);
    return nullptr;
  }
  const auto* packet = reinterpret_cast<const qzPKT_HEADER*>(DataWord(ring, index));
  const uint32_t n = packet->dlen + qzPKT_HEADER_WORDS;
  // The length was read before the writer's words below: if they show the packet still
  // in place, the length was the packet's own.
  std::atomic_thread_fence(std::memory_order_acquire);
  if (n > qzMAX_PACKET_WORDS || !HoldsPublishedPacket(*reader, n, ReadWriter(ring, dataWords))) {
    LoseStep(ring, dataWords, reader);
    return nullptr;
  }
  uint32_t next = index + n;
  if (next > LastStart(dataWords)) {
    next = 0;
    ++reader->wrapSeen;
  }
  reader->readIndex = next;
  ++reader->packetsRead;
  reader->lastTime = packet->time;
  return packet;
}

int qzRecRingCheck(const uint8_t* ring, uint32_t dataWords, qzRecReader* reader, unsigned* level, unsigned* pending) {
  const WriterPosition w = ReadWriter(ring, dataWords);
  if (reader->lostStep || Lapped(*reader, w.wrap, w.index)) {
    if (!reader->lostStep) qzRecRingResync(ring, reader, dataWords);
    reader->lostStep = false;  // reported now
    if (level) *level = qzLOC_CRITICAL;
    if (pending) *pending = 0;
    return qzRESULT_OVERRUN;
  }
  if (pending) *pending = w.written - reader->packetsRead;
  int64_t behind = int64_t(w.index) - int64_t(reader->readIndex);
  if (behind < 0) behind += dataWords;
  if (level) {
    const uint64_t quarter = uint64_t(4) * uint64_t(behind) / dataWords;
    *level = quarter > qzLOC_CRITICAL ? qzLOC_CRITICAL : static_cast<unsigned>(quarter);
  }
  return 0;
}

void qzRecRingResync(const uint8_t* ring, qzRecReader* reader, uint32_t dataWords) {
  const WriterPosition w = ReadWriter(ring, dataWords);
  *reader = {w.wrap, w.index, w.written, w.time, false};
}
