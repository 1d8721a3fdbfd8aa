// The transmit-ring protocol on small rings: room rules, publication, the consumer's
// defences against damaged and abandoned slots.
#include "instlib/qzXmtRing.h"
#include "instlib/testing/TestInstance.h"
#include "platform/kernel/Atomics.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using instlib::testing::MakePacket;
using instlib::testing::Packet;
using platform::WordAt;

constexpr uint32_t kLastStart = 1000;

// A ring of kLastStart + margin words on the heap.
struct SmallRing {
  SmallRing() : words(qzXmtRingBytes(kLastStart + qzXMT_MARGIN_WORDS) / 4, 0) {
    qzXmtRingInit(base(), kLastStart + qzXMT_MARGIN_WORDS);
  }
  uint8_t* base() { return reinterpret_cast<uint8_t*>(words.data()); }
  size_t bytes() const { return words.size() * 4; }
  uint32_t& field(size_t offset) { return *WordAt(base(), offset); }
  uint32_t& data(uint32_t index) { return words[qzXMT_DATA / 4 + index]; }
  qzXmtPut Put(uint16_t dlen, uint64_t stamp = 7) {
    Packet p = MakePacket(0x8000, 0xE2, dlen, {0xAAAA0000u + dlen});
    return qzXmtTryPut(base(), bytes(), instlib::testing::Header(p), stamp);
  }
  std::vector<uint32_t> words;
  qzXmtConsumer consumer{};
};

TEST(XmtRing, RoomRules) {
  struct Case {
    const char* what;
    uint32_t head, tail;
    uint16_t dlen;
    bool room;
    uint32_t headAfter;
  };
  const Case cases[] = {
      {"empty ring", 0, 0, 4, true, 8},
      {"start exactly at the last start index wraps the head", kLastStart, 10, 4, true, 0},
      {"...but not onto a tail at 0", kLastStart, 0, 4, false, kLastStart},
      {"empty ring whose packet passes the last start index, tail 0", 998, 0, 4, false, 998},
      {"empty ring whose packet passes the last start index, tail there", 998, 998, 4, true, 0},
      {"tail ahead: stops short of it", 100, 109, 4, true, 108},
      {"tail ahead: never reaches it", 100, 108, 4, false, 100},
      {"tail ahead and beyond the lap's end", 990, 995, 4, false, 990},
  };
  for (const Case& c : cases) {
    SmallRing ring;
    ring.field(qzXMT_HEAD) = c.head;
    ring.field(qzXMT_TAIL) = c.tail;
    EXPECT_EQ(ring.Put(c.dlen) == qzXmtPut::Published, c.room) << c.what;
    EXPECT_EQ(ring.field(qzXMT_HEAD), c.headAfter) << c.what;
    if (c.room) {
      EXPECT_EQ(ring.data(c.head), 7u) << c.what;  // published whole where the head was
      EXPECT_EQ(ring.data(c.head + 3) & 0xFFFF, c.dlen) << c.what;
      EXPECT_EQ(ring.data(c.head + 4), 0xAAAA0000u + c.dlen) << c.what;
    }
  }
}

TEST(XmtRing, PublicationNeverLeavesTheFirstWordZero) {
  SmallRing ring;
  ASSERT_EQ(ring.Put(0, 0), qzXmtPut::Published);           // time 0
  ASSERT_EQ(ring.Put(0, 0x500000000ull), qzXmtPut::Published);  // low word 0
  EXPECT_EQ(ring.data(0), 1u);
  EXPECT_EQ(ring.data(4), 1u);
  EXPECT_EQ(ring.data(5), 5u);
  const qzPKT_HEADER* p = qzXmtTake(ring.base(), ring.bytes(), &ring.consumer);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->time, 1u);
  EXPECT_EQ(p->dlen, 0);
}

TEST(XmtRing, ConsumerTakesInOrderZeroesAndFollowsTheWrap) {
  SmallRing ring;
  ring.field(qzXMT_HEAD) = ring.field(qzXMT_TAIL) = 996;
  ASSERT_EQ(ring.Put(6), qzXmtPut::Published);  // 996..1005: runs into the margin
  ASSERT_EQ(ring.Put(1), qzXmtPut::Published);  // at 0
  const qzPKT_HEADER* p = qzXmtTake(ring.base(), ring.bytes(), &ring.consumer);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->dlen, 6);
  EXPECT_EQ(ring.field(qzXMT_TAIL), 0u);
  for (uint32_t i = 996; i < 1006; ++i) EXPECT_EQ(ring.data(i), 0u) << i;
  p = qzXmtTake(ring.base(), ring.bytes(), &ring.consumer);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->dlen, 1);
  EXPECT_EQ(qzXmtTake(ring.base(), ring.bytes(), &ring.consumer), nullptr);
  EXPECT_EQ(ring.field(qzXMT_CONSUMED), 2u);
}

// A waiter marks what is queued and waits for the consumer to pass it: packets queued
// later are not waited for, and a mark across the lap's end holds until the tail has
// followed the head back to the start and past it.
TEST(XmtRing, AMarkIsTakenOnceEverythingQueuedBeforeItIs) {
  const auto take = [](SmallRing& ring) { return qzXmtTake(ring.base(), ring.bytes(), &ring.consumer) != nullptr; };
  for (const uint32_t start : {0u, 990u}) {
    SCOPED_TRACE(start);
    SmallRing ring;
    ring.field(qzXMT_HEAD) = ring.field(qzXMT_TAIL) = start;
    EXPECT_TRUE(qzXmtTakenUpTo(ring.base(), qzXmtMarkNow(ring.base()))) << "nothing queued";
    ASSERT_EQ(ring.Put(4), qzXmtPut::Published);
    ASSERT_EQ(ring.Put(4), qzXmtPut::Published);  // from 990: runs into the margin, the head goes back to 0
    const qzXmtMark mark = qzXmtMarkNow(ring.base());
    ASSERT_EQ(ring.Put(4), qzXmtPut::Published);  // queued after the mark
    EXPECT_FALSE(qzXmtTakenUpTo(ring.base(), mark));
    ASSERT_TRUE(take(ring));
    EXPECT_FALSE(qzXmtTakenUpTo(ring.base(), mark));
    ASSERT_TRUE(take(ring));
    EXPECT_TRUE(qzXmtTakenUpTo(ring.base(), mark));
    ASSERT_TRUE(take(ring));
    EXPECT_TRUE(qzXmtTakenUpTo(ring.base(), mark));
  }
}

TEST(XmtRing, FullRingGivesFourAfterThreeTries_TooLongGivesSeven) {
  SmallRing ring;
  ring.field(qzXMT_HEAD) = 100;
  ring.field(qzXMT_TAIL) = 104;
  Packet p = MakePacket(0x8000, 0xE2, 0);
  EXPECT_EQ(qzXmtPutPacket(ring.base(), ring.bytes(), instlib::testing::Header(p), 1), qzRESULT_RING_FULL);
  Packet tooLong = MakePacket(0x8000, 0xE2, qzMAX_PACKET_WORDS - 3);
  EXPECT_EQ(qzXmtPutPacket(ring.base(), ring.bytes(), instlib::testing::Header(tooLong), 1), qzRESULT_BAD_INDEX);
}

TEST(XmtRing, DamagedSlotsAndHeadersDoNotCrashTheConsumer) {
  struct Case {
    const char* what;
    uint32_t dlen;
  };
  for (const Case& c : {Case{"dlen beyond the longest packet", 0xFFFF}, Case{"dlen just too long", qzMAX_PACKET_WORDS - 3}}) {
    SmallRing ring;
    ring.field(qzXMT_HEAD) = ring.field(qzXMT_TAIL) = 990;
    ASSERT_EQ(ring.Put(2), qzXmtPut::Published);
    ring.data(990 + 3) = c.dlen;  // forged length in the published slot
    EXPECT_EQ(qzXmtTake(ring.base(), ring.bytes(), &ring.consumer), nullptr) << c.what;
    EXPECT_EQ(ring.consumer.dropped, 1u) << c.what;
    EXPECT_EQ(ring.field(qzXMT_TAIL), ring.field(qzXMT_HEAD)) << c.what;
    ASSERT_EQ(ring.Put(3), qzXmtPut::Published) << c.what;  // the ring works on
    const qzPKT_HEADER* p = qzXmtTake(ring.base(), ring.bytes(), &ring.consumer);
    ASSERT_NE(p, nullptr) << c.what;
    EXPECT_EQ(p->dlen, 3) << c.what;
  }
}

// Any program can overwrite a header word. The consumer restores it at its next take
// (the length and last start index from the ring's size, its own tail, a head out of
// range onto the tail) and the ring works on: one bad word never blocks it for good.
TEST(XmtRing, ADamagedHeaderWordIsRestoredAndTheRingWorksOn) {
  struct Case {
    const char* what;
    size_t offset;
    uint32_t value;
  };
  const Case cases[] = {
      {"length 0", qzXMT_LENGTH, 0},
      {"length beyond the ring", qzXMT_LENGTH, 0xFFFFFFF0},
      {"last start index too close to the end", qzXMT_LAST_START, kLastStart + qzXMT_MARGIN_WORDS - 10},
      {"last start index out of range", qzXMT_LAST_START, 0xFFFFFFFF},
      {"head out of range", qzXMT_HEAD, 0x7FFFFFFF},
      {"tail out of range", qzXMT_TAIL, 0x7FFFFFFF},
      {"tail moved inside the ring", qzXMT_TAIL, 500},
  };
  for (const Case& c : cases) {
    SmallRing ring;
    ring.field(qzXMT_HEAD) = ring.field(qzXMT_TAIL) = 40;
    ASSERT_EQ(ring.Put(2), qzXmtPut::Published) << c.what;
    ASSERT_NE(qzXmtTake(ring.base(), ring.bytes(), &ring.consumer), nullptr) << c.what;
    ring.field(c.offset) = c.value;
    qzXmtTake(ring.base(), ring.bytes(), &ring.consumer);
    EXPECT_EQ(ring.field(qzXMT_LENGTH), kLastStart + qzXMT_MARGIN_WORDS) << c.what;
    EXPECT_EQ(ring.field(qzXMT_LAST_START), kLastStart) << c.what;
    EXPECT_EQ(ring.field(qzXMT_TAIL), ring.field(qzXMT_HEAD)) << c.what;
    for (uint16_t dlen : {3, 5}) {
      ASSERT_EQ(ring.Put(dlen), qzXmtPut::Published) << c.what;
      const qzPKT_HEADER* p = qzXmtTake(ring.base(), ring.bytes(), &ring.consumer);
      ASSERT_NE(p, nullptr) << c.what;
      EXPECT_EQ(p->dlen, dlen) << c.what;
    }
    EXPECT_EQ(ring.consumer.dropped, 0u) << c.what;
  }
}

TEST(XmtRing, ASlotLeftUnpublishedIsDroppedAfterAboutASecond) {
  SmallRing ring;
  ring.field(qzXMT_HEAD) = 12;  // a writer reserved 0..11 and died before publishing
  ring.data(5) = 0xDEAD;
  ASSERT_EQ(ring.Put(1), qzXmtPut::Published);  // a later writer's packet at 12
  EXPECT_EQ(qzXmtTake(ring.base(), ring.bytes(), &ring.consumer), nullptr);
  EXPECT_TRUE(ring.consumer.watching);
  EXPECT_EQ(qzXmtTake(ring.base(), ring.bytes(), &ring.consumer), nullptr);
  EXPECT_EQ(ring.consumer.dropped, 0u);
  ring.consumer.watchedSinceNs -= qzXMT_STUCK_SLOT_NS;  // as if a second went by
  EXPECT_EQ(qzXmtTake(ring.base(), ring.bytes(), &ring.consumer), nullptr);
  EXPECT_EQ(ring.consumer.dropped, 1u);
  EXPECT_EQ(ring.field(qzXMT_TAIL), ring.field(qzXMT_HEAD));
  EXPECT_EQ(ring.data(5), qzXMT_DROPPED_MARK);  // never taken for a published packet
  ASSERT_EQ(ring.Put(2), qzXmtPut::Published);
  const qzPKT_HEADER* p = qzXmtTake(ring.base(), ring.bytes(), &ring.consumer);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->dlen, 2);
}

// A writer stopped between reserving and publishing (killed, or stopped in a debugger)
// costs only its own slot when the packets behind it are whole and published, and the
// count of dropped packets says so.
TEST(XmtRing, AStuckWriterCostsOnlyItsOwnSlotAndTheDropIsCounted) {
  SmallRing ring;
  ring.field(qzXMT_HEAD) = ring.field(qzXMT_TAIL) = 990;  // the packets behind it wrap
  Packet stuck = MakePacket(0x8000, 0xE2, 9, {0x5757});
  ASSERT_NE(qzXmtReserve(ring.base(), ring.bytes(), instlib::testing::Header(stuck)).words, nullptr);
  for (uint16_t dlen : {1, 2, 3}) ASSERT_EQ(ring.Put(dlen), qzXmtPut::Published);
  EXPECT_EQ(qzXmtTake(ring.base(), ring.bytes(), &ring.consumer), nullptr);
  ring.consumer.watchedSinceNs -= qzXMT_STUCK_SLOT_NS;  // as if a second went by
  EXPECT_EQ(qzXmtTake(ring.base(), ring.bytes(), &ring.consumer), nullptr);
  EXPECT_EQ(qzXmtDroppedCount(ring.base(), ring.bytes()), 1u);
  for (uint16_t dlen : {1, 2, 3}) {
    const qzPKT_HEADER* p = qzXmtTake(ring.base(), ring.bytes(), &ring.consumer);
    ASSERT_NE(p, nullptr) << dlen;
    EXPECT_EQ(p->dlen, dlen);
  }
  EXPECT_EQ(qzXmtTake(ring.base(), ring.bytes(), &ring.consumer), nullptr);
  // Behind a slot whose length is unknown, or a slot still being written, the drop
  // reaches to the head, and counts the published packets it loses.
  ring.field(qzXMT_HEAD) += 12;  // reserved, nothing written
  ASSERT_EQ(ring.Put(4), qzXmtPut::Published);
  EXPECT_EQ(qzXmtTake(ring.base(), ring.bytes(), &ring.consumer), nullptr);
  ring.consumer.watchedSinceNs -= qzXMT_STUCK_SLOT_NS;
  EXPECT_EQ(qzXmtTake(ring.base(), ring.bytes(), &ring.consumer), nullptr);
  EXPECT_EQ(ring.field(qzXMT_TAIL), ring.field(qzXMT_HEAD));
  EXPECT_GE(qzXmtDroppedCount(ring.base(), ring.bytes()), 2u);
}

// A writer whose reservation was dropped while it was stopped must not publish into
// the ring when it goes on: its packet is queued anew, whole, and nothing of its late
// words is ever taken for a packet.
TEST(XmtRing, APublicationAfterTheDropIsQueuedAnewNeverTakenInPlace) {
  SmallRing ring;
  Packet late = MakePacket(0x8000, 0xE2, 6, {0x1A7E});
  const qzXmtSlot slot = qzXmtReserve(ring.base(), ring.bytes(), instlib::testing::Header(late));
  ASSERT_NE(slot.words, nullptr);
  EXPECT_EQ(qzXmtTake(ring.base(), ring.bytes(), &ring.consumer), nullptr);
  ring.consumer.watchedSinceNs -= qzXMT_STUCK_SLOT_NS;
  EXPECT_EQ(qzXmtTake(ring.base(), ring.bytes(), &ring.consumer), nullptr);
  ASSERT_EQ(ring.field(qzXMT_TAIL), ring.field(qzXMT_HEAD));
  EXPECT_FALSE(qzXmtPublish(slot, instlib::testing::Header(late), 5));
  for (uint32_t i = 1; i < 10; ++i) EXPECT_EQ(ring.data(i), 0u) << i;  // taken back
  EXPECT_EQ(qzXmtTake(ring.base(), ring.bytes(), &ring.consumer), nullptr);  // tail == head: nothing
  EXPECT_EQ(qzXmtTryPut(ring.base(), ring.bytes(), instlib::testing::Header(late), 5), qzXmtPut::Published);
  const qzPKT_HEADER* p = qzXmtTake(ring.base(), ring.bytes(), &ring.consumer);
  ASSERT_NE(p, nullptr);
  instlib::testing::Header(late)->time = 5;
  EXPECT_EQ(instlib::testing::CopyPacket(p), late);
}

// An instrument reset starts clean: what is queued up to the head goes, counted, and
// what is queued after it is taken as usual. A slot still being written when the
// discard is asked for is dropped once its writer publishes it.
TEST(XmtRing, DiscardingDropsEverythingQueuedUpToTheHead) {
  SmallRing ring;
  ring.field(qzXMT_HEAD) = ring.field(qzXMT_TAIL) = 980;  // the queue wraps
  for (uint16_t dlen : {3, 9, 1}) ASSERT_EQ(ring.Put(dlen), qzXmtPut::Published);
  Packet inFlight = MakePacket(0x8000, 0xE2, 5, {0xF11E});
  const qzXmtSlot slot = qzXmtReserve(ring.base(), ring.bytes(), instlib::testing::Header(inFlight));
  ASSERT_NE(slot.words, nullptr);
  ASSERT_EQ(ring.Put(2), qzXmtPut::Published);
  const uint32_t head = ring.field(qzXMT_HEAD);

  EXPECT_EQ(qzXmtDiscardQueued(ring.base(), ring.bytes(), &ring.consumer), 3u);
  EXPECT_EQ(qzXmtDroppedCount(ring.base(), ring.bytes()), 3u);
  for (uint32_t i = 980; i < 980 + 7 + 13 + 5; ++i) EXPECT_EQ(ring.data(i), 0u) << i;  // what was taken is zeroed
  EXPECT_EQ(qzXmtTake(ring.base(), ring.bytes(), &ring.consumer), nullptr);  // waits for the writer

  // Published late, the packet in flight goes too; the packet queued after the discard
  // is the first one taken.
  ASSERT_TRUE(qzXmtPublish(slot, instlib::testing::Header(inFlight), 9));
  Packet after = MakePacket(0x8000, 0xE3, 5, {0xAF7E});
  ASSERT_EQ(qzXmtTryPut(ring.base(), ring.bytes(), instlib::testing::Header(after), 11), qzXmtPut::Published);
  const qzPKT_HEADER* p = qzXmtTake(ring.base(), ring.bytes(), &ring.consumer);
  ASSERT_NE(p, nullptr);
  instlib::testing::Header(after)->time = 11;
  EXPECT_EQ(instlib::testing::CopyPacket(p), after);
  EXPECT_EQ(qzXmtDroppedCount(ring.base(), ring.bytes()), 5u);
  EXPECT_EQ(ring.field(qzXMT_TAIL), head + 9);  // behind the packet taken

  // Nothing queued: nothing to drop, and the next packet is taken.
  EXPECT_EQ(qzXmtDiscardQueued(ring.base(), ring.bytes(), &ring.consumer), 0u);
  ASSERT_EQ(ring.Put(4), qzXmtPut::Published);
  EXPECT_NE(qzXmtTake(ring.base(), ring.bytes(), &ring.consumer), nullptr);
  EXPECT_EQ(qzXmtDroppedCount(ring.base(), ring.bytes()), 5u);
}

// A writer stopped inside the discarded span holds the discard until the watchdog drops
// its slot; then the packets queued behind the discard come through.
TEST(XmtRing, ADiscardWaitsForAStoppedWriterOnlyUntilTheWatchdog) {
  SmallRing ring;
  Packet stopped = MakePacket(0x8000, 0xE2, 2, {1, 2});
  const qzXmtSlot slot = qzXmtReserve(ring.base(), ring.bytes(), instlib::testing::Header(stopped));
  ASSERT_NE(slot.words, nullptr);
  EXPECT_EQ(qzXmtDiscardQueued(ring.base(), ring.bytes(), &ring.consumer), 0u);
  ASSERT_EQ(ring.Put(6), qzXmtPut::Published);  // queued after the discard
  EXPECT_EQ(qzXmtTake(ring.base(), ring.bytes(), &ring.consumer), nullptr);
  ring.consumer.watchedSinceNs -= qzXMT_STUCK_SLOT_NS;
  const qzPKT_HEADER* p = qzXmtTake(ring.base(), ring.bytes(), &ring.consumer);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->dlen, 6u);
  EXPECT_EQ(qzXmtDroppedCount(ring.base(), ring.bytes()), 1u);
  EXPECT_FALSE(qzXmtPublish(slot, instlib::testing::Header(stopped), 3));
}

// Any attached program can write anything into a ring: random header words and slots
// must never make a writer or the consumer step outside the ring (the address
// sanitizer build checks every access).
TEST(XmtRing, RandomDamageStaysInsideTheRing) {
  std::mt19937 random(20240611);
  const size_t headerWords[] = {qzXMT_HEAD / 4, qzXMT_TAIL / 4, qzXMT_LAST_START / 4, qzXMT_LENGTH / 4};
  for (int round = 0; round < 3000; ++round) {
    SmallRing ring;
    for (int i = 0; i < 4; ++i) ring.Put(static_cast<uint16_t>(random() % 40));
    for (int i = 0; i < 6; ++i) {
      const uint32_t value = (random() % 3 == 0) ? random() : random() % (kLastStart + qzXMT_MARGIN_WORDS + 8);
      if (random() % 2)
        ring.words[headerWords[random() % 4]] = value;
      else
        ring.data(random() % (kLastStart + 200)) = value;
    }
    for (int i = 0; i < 8; ++i) {
      qzXmtTake(ring.base(), ring.bytes(), &ring.consumer);
      ring.Put(static_cast<uint16_t>(random() % 60));
      if (random() % 4 == 0) ring.consumer.watchedSinceNs -= qzXMT_STUCK_SLOT_NS;
      if (random() % 16 == 0) qzXmtDiscardQueued(ring.base(), ring.bytes(), &ring.consumer);
    }
  }
}

}  // namespace
