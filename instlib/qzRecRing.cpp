#include "instlib/qzRecRing.h"

#include "instlib/qzInstance.h"
#include "instlib/qzWordCopy.h"
#include "platform/kernel/Atomics.h"

#include <cstring>
#include <sched.h>

using platform::LoadAcquire;
using platform::LoadRelaxed;
using platform::StoreRelease;
using platform::WordAt;

namespace {

uint32_t LastStart(uint32_t dataWords) { return dataWords - qzREC_MARGIN_WORDS; }

const uint32_t* DataWord(const uint8_t* ring, uint32_t index) {
  return WordAt(ring, qzREC_DATA + size_t(index) * 4);
}

}  // namespace

int qzRecRingWrite(uint8_t* ring, uint32_t dataWords, const qzPKT_HEADER* packet) {
  if (!qzPacketLengthValid(packet->dlen)) return qzRESULT_BAD_INDEX;
  qzCopyWords(reinterpret_cast<uint32_t*>(qzRecRingWritePosition(ring, dataWords)),
              reinterpret_cast<const uint32_t*>(packet), packet->dlen + qzPKT_HEADER_WORDS);
  return qzRecRingPublish(ring, dataWords);
}

uint8_t* qzRecRingWritePosition(uint8_t* ring, uint32_t dataWords) {
  uint32_t index = LoadRelaxed(WordAt(ring, qzREC_INDEX));
  if (index > LastStart(dataWords)) index = 0;  // only this writer moves it; never trust it blindly
  return ring + qzREC_DATA + size_t(index) * 4;
}

int qzRecRingPublish(uint8_t* ring, uint32_t dataWords) {
  uint8_t* at = qzRecRingWritePosition(ring, dataWords);
  const auto* packet = reinterpret_cast<const qzPKT_HEADER*>(at);
  if (!qzPacketLengthValid(packet->dlen)) return qzRESULT_BAD_INDEX;
  uint32_t index = static_cast<uint32_t>((at - ring - qzREC_DATA) / 4);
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
  return 0;
}

uint64_t qzRecRingTime(const uint8_t* ring) {
  for (;;) {
    const uint32_t high = LoadAcquire(WordAt(ring, qzREC_TIME_HIGH));
    const uint32_t low = LoadAcquire(WordAt(ring, qzREC_TIME_LOW));
    if (LoadAcquire(WordAt(ring, qzREC_TIME_HIGH)) == high) return (uint64_t(high) << 32) | low;
  }
}

const qzPKT_HEADER* qzRecRingNext(const uint8_t* ring, uint32_t dataWords, qzRecReader* reader) {
  const uint32_t written = LoadAcquire(WordAt(ring, qzREC_WRITTEN));
  if (static_cast<int32_t>(written - reader->packetsRead) <= 0) return nullptr;
  const uint32_t index = reader->readIndex;
  const auto* packet = reinterpret_cast<const qzPKT_HEADER*>(DataWord(ring, index));
  const uint32_t n = (index <= LastStart(dataWords)) ? packet->dlen + qzPKT_HEADER_WORDS : 0;
  if (n == 0 || n > qzMAX_PACKET_WORDS) {
    // Not a packet the writer could have put here: the writer overtook this reader.
    qzRecRingResync(ring, reader);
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
  const uint32_t wrap = LoadAcquire(WordAt(ring, qzREC_WRAP));  // before the index
  const uint32_t head = LoadAcquire(WordAt(ring, qzREC_INDEX));
  const uint32_t laps = wrap - reader->wrapSeen;
  if ((laps == 1 && uint64_t(head) + qzREC_MARGIN_WORDS >= reader->readIndex) || laps > 1) {
    qzRecRingResync(ring, reader);
    if (level) *level = qzLOC_CRITICAL;
    return qzRESULT_OVERRUN;
  }
  if (pending) *pending = LoadAcquire(WordAt(ring, qzREC_WRITTEN)) - reader->packetsRead;
  int64_t behind = int64_t(head) - int64_t(reader->readIndex);
  if (behind < 0) behind += dataWords;
  if (level) {
    const uint64_t quarter = uint64_t(4) * uint64_t(behind) / dataWords;
    *level = quarter > qzLOC_CRITICAL ? qzLOC_CRITICAL : static_cast<unsigned>(quarter);
  }
  return 0;
}

void qzRecRingResync(const uint8_t* ring, qzRecReader* reader) {
  // The four writer fields are not updated together: take them until two readings
  // agree, so the count and the index belong to the same packet.
  for (int attempt = 0;; ++attempt) {
    const uint32_t written = LoadAcquire(WordAt(ring, qzREC_WRITTEN));
    const uint32_t wrap = LoadAcquire(WordAt(ring, qzREC_WRAP));
    const uint32_t index = LoadAcquire(WordAt(ring, qzREC_INDEX));
    const uint64_t time = qzRecRingTime(ring);
    const bool stable = LoadAcquire(WordAt(ring, qzREC_WRITTEN)) == written &&
                        LoadAcquire(WordAt(ring, qzREC_WRAP)) == wrap &&
                        LoadAcquire(WordAt(ring, qzREC_INDEX)) == index;
    if (stable || attempt >= 1000) {
      *reader = {wrap, index, written, time};
      return;
    }
    sched_yield();
  }
}
