#pragma once
// Many writers, one consumer on one transmit ring: packets carry their writer, a
// sequence number and words derived from both, so the consumer can tell a lost,
// doubled, reordered or torn packet.

#include "instlib/qzXmtRing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <sched.h>
#include <vector>

namespace stress {

inline uint32_t Mix(uint32_t writer, uint32_t seq, uint32_t i) {
  uint32_t x = writer * 0x9E3779B1u ^ seq * 0x85EBCA6Bu ^ (i + 1) * 0xC2B2AE35u;
  return x ^ (x >> 15);
}

inline uint16_t DlenOf(uint32_t writer, uint32_t seq) { return static_cast<uint16_t>(2 + (seq * 7 + writer) % 14); }

inline uint64_t StampOf(uint32_t seq) { return uint64_t(seq) << 32 | (seq + 1); }

// Packet `seq` of `writer` into `words` (room for the header and 16 payload words).
inline void FillPacket(uint32_t* words, uint32_t writer, uint32_t seq) {
  auto* header = reinterpret_cast<qzPKT_HEADER*>(words);
  header->chid = 0x8000;
  header->type = 0xE0;
  header->dlen = DlenOf(writer, seq);
  words[4] = writer;
  words[5] = seq;
  for (uint32_t i = 2; i < header->dlen; ++i) words[4 + i] = Mix(writer, seq, i);
}

// Queues packets [0, count) of `writer`, retrying while the ring has no room (until
// `stop` is set, when the consumer gave up). Returns how often the ring had no room.
inline uint64_t WritePackets(uint8_t* ring, size_t bytes, uint32_t writer, uint32_t count,
                             const std::atomic<bool>* stop = nullptr) {
  uint32_t words[qzPKT_HEADER_WORDS + 16] = {};
  auto* header = reinterpret_cast<qzPKT_HEADER*>(words);
  uint64_t noRoom = 0;
  for (uint32_t seq = 0; seq < count; ++seq) {
    FillPacket(words, writer, seq);
    while (qzXmtTryPut(ring, bytes, header, StampOf(seq)) != qzXmtPut::Published) {
      ++noRoom;
      if (stop && stop->load()) return noRoom;
      sched_yield();
    }
  }
  return noRoom;
}

// Checks every taken packet; per-writer order and exactly-once follow from `next`.
class Checker {
 public:
  explicit Checker(uint32_t writers) : next_(writers, 0) {}
  bool Check(const qzPKT_HEADER* p) {
    const auto* w = reinterpret_cast<const uint32_t*>(p);
    const uint32_t writer = w[4], seq = w[5];
    if (p->chid != 0x8000 || p->type != 0xE0 || writer >= next_.size()) return Fail("foreign packet");
    if (seq != next_[writer]) return Fail("out of order, lost or doubled");
    if (p->dlen != DlenOf(writer, seq) || p->time != StampOf(seq)) return Fail("torn header");
    for (uint32_t i = 2; i < p->dlen; ++i)
      if (w[4 + i] != Mix(writer, seq, i)) return Fail("torn body");
    ++next_[writer];
    ++taken_;
    return true;
  }
  uint64_t taken() const { return taken_; }
  const std::vector<uint32_t>& next() const { return next_; }

 private:
  bool Fail(const char* what) {
    ADD_FAILURE() << what << " after " << taken_ << " packets";
    return false;
  }
  std::vector<uint32_t> next_;
  uint64_t taken_ = 0;
};

// Takes packets until `total` arrived, a check fails, or `writersDone` says every
// writer finished and nothing more comes.
template <typename Done>
void Consume(uint8_t* ring, size_t bytes, Checker& checker, uint64_t total, Done writersDone) {
  auto consumer = std::make_unique<qzXmtConsumer>();
  while (checker.taken() < total) {
    if (const qzPKT_HEADER* p = qzXmtTake(ring, bytes, consumer.get())) {
      if (!checker.Check(p)) return;
      continue;
    }
    if (writersDone() && !qzXmtTake(ring, bytes, consumer.get())) {
      ADD_FAILURE() << "writers finished, " << checker.taken() << " of " << total << " packets arrived";
      return;
    }
    sched_yield();
  }
  EXPECT_EQ(consumer->dropped, 0u);
  EXPECT_EQ(qzXmtTake(ring, bytes, consumer.get()), nullptr);
}

}  // namespace stress
