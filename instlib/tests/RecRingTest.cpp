// The receive ring on small rings: order, wrap, counters modulo 2^32, level and overrun.
#include "instlib/qzRecRing.h"
#include "instlib/testing/TestInstance.h"
#include "platform/kernel/Atomics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

namespace rec_ring_test {

using instlib::testing::Header;
using instlib::testing::MakePacket;
using platform::WordAt;

// The overrun test allows a packet's margin behind the writer, so rings are kept
// well above the margin.
constexpr uint32_t kLastStart = 50000;
constexpr uint32_t kDataWords = qzREC_MARGIN_WORDS + kLastStart;

struct SmallRecRing {
  explicit SmallRecRing(uint32_t dataWords = kDataWords) : dataWords(dataWords), words(qzRecRingBytes(dataWords) / 4, 0) {}
  uint32_t dataWords;
  std::vector<uint32_t> words;
  qzRecReader reader{};
  uint8_t* base() { return reinterpret_cast<uint8_t*>(words.data()); }
  uint32_t& field(size_t offset) { return *WordAt(base(), offset); }
  // Writes a packet of `dlen` words whose first payload word is `seq`.
  void Write(uint32_t seq, uint16_t dlen = 6) {
    auto p = MakePacket(1, 0, dlen, {seq}, 1000 + seq);
    ASSERT_EQ(qzRecRingWrite(base(), dataWords, Header(p)), 0);
  }
  // The sequence number of the next packet, or -1.
  int64_t Next() {
    const qzPKT_HEADER* p = qzRecRingNext(base(), dataWords, &reader);
    return p ? int64_t(reinterpret_cast<const uint32_t*>(p)[4]) : -1;
  }
  unsigned Level() {
    unsigned level = 99;
    EXPECT_EQ(qzRecRingCheck(base(), dataWords, &reader, &level, nullptr), 0);
    return level;
  }
};

TEST(RecRing, ReaderFollowsTheWriterAcrossManyWrapsWithoutFalseOverruns) {
  SmallRecRing ring;
  uint32_t written = 0, read = 0;
  for (int round = 0; round < 3000; ++round) {
    for (int i = 0; i < 7; ++i, ++written) ring.Write(written, static_cast<uint16_t>(1 + (written % 60)));
    unsigned level = 9, pending = 0;
    ASSERT_EQ(qzRecRingCheck(ring.base(), kDataWords, &ring.reader, &level, &pending), 0) << round;
    EXPECT_EQ(pending, 7u);
    for (int64_t seq; (seq = ring.Next()) >= 0; ++read) ASSERT_EQ(seq, read);
    EXPECT_EQ(ring.Level(), 0u);
  }
  EXPECT_EQ(read, written);
  EXPECT_GT(ring.field(qzREC_WRAP), 10u);
  EXPECT_EQ(ring.reader.wrapSeen, ring.field(qzREC_WRAP));
  EXPECT_EQ(qzRecRingTime(ring.base(), kDataWords), 1000u + written - 1);
  EXPECT_EQ(ring.reader.lastTime, 1000u + written - 1);
}

TEST(RecRing, APacketAtTheLastStartIndexIsWholeAndTheNextStartsAtZero) {
  SmallRecRing ring;
  ring.field(qzREC_INDEX) = ring.reader.readIndex = kLastStart;
  ring.Write(1, 100);  // runs 104 words into the margin
  EXPECT_EQ(ring.field(qzREC_INDEX), 0u);
  EXPECT_EQ(ring.field(qzREC_WRAP), 1u);
  ring.Write(2);
  EXPECT_EQ(ring.Next(), 1);
  EXPECT_EQ(ring.Next(), 2);
  EXPECT_EQ(ring.Next(), -1);
}

TEST(RecRing, CountersWrapAt2To32WithoutLosingPackets) {
  SmallRecRing ring;
  ring.field(qzREC_WRITTEN) = 0xFFFFFFF0u;
  qzRecRingResync(ring.base(), &ring.reader, kDataWords);
  for (uint32_t seq = 0; seq < 40; ++seq) ring.Write(seq);
  EXPECT_EQ(ring.field(qzREC_WRITTEN), 0x18u);
  unsigned pending = 0;
  ASSERT_EQ(qzRecRingCheck(ring.base(), kDataWords, &ring.reader, nullptr, &pending), 0);
  EXPECT_EQ(pending, 40u);
  for (int64_t seq = 0; seq < 40; ++seq) ASSERT_EQ(ring.Next(), seq);
  EXPECT_EQ(ring.Next(), -1);
}

TEST(RecRing, LevelIsTheQuarterOfTheRingBehindTheWriter) {
  const uint32_t dataWords = qzREC_MARGIN_WORDS + 100000;
  SmallRecRing ring(dataWords);
  EXPECT_EQ(ring.Level(), 0u);
  uint32_t seq = 0;
  while (ring.field(qzREC_INDEX) < dataWords / 2 + 100) ring.Write(seq++, 86);
  EXPECT_EQ(ring.Level(), 2u);
  ring.field(qzREC_INDEX) = 3 * dataWords / 4 + 10;  // as if the writer got that far
  EXPECT_EQ(ring.Level(), 3u);
}

TEST(RecRing, AReaderOneLapBehindGetsAnOverrunThenOnlyNewerPackets) {
  SmallRecRing ring;
  uint32_t seq = 0;
  ring.Write(seq++);
  while (ring.field(qzREC_WRAP) == 0 || ring.field(qzREC_INDEX) < 50) ring.Write(seq++);
  unsigned level = 0;
  EXPECT_EQ(qzRecRingCheck(ring.base(), kDataWords, &ring.reader, &level, nullptr), qzRESULT_OVERRUN);
  EXPECT_EQ(level, 3u);
  EXPECT_EQ(ring.Next(), -1);
  ring.Write(seq);
  EXPECT_EQ(ring.Next(), seq);
  EXPECT_EQ(ring.Level(), 0u);
  // Two laps behind is an overrun whatever the index says.
  ring.field(qzREC_WRAP) += 2;
  EXPECT_EQ(qzRecRingCheck(ring.base(), kDataWords, &ring.reader, &level, nullptr), qzRESULT_OVERRUN);
}

TEST(RecRing, TooLongPacketsAreRefusedByTheWriterAndImpossibleOnesSkippedByReaders) {
  SmallRecRing ring;
  auto tooLong = MakePacket(1, 0, qzMAX_PACKET_WORDS - 3);
  EXPECT_EQ(qzRecRingWrite(ring.base(), kDataWords, Header(tooLong)), qzRESULT_BAD_INDEX);
  EXPECT_EQ(ring.field(qzREC_WRITTEN), 0u);
  ring.Write(1);
  ring.words[qzREC_DATA / 4 + 3] = 0xFFFFu;  // overwritten under the reader
  EXPECT_EQ(ring.Next(), -1);
  EXPECT_EQ(ring.reader.packetsRead, 1u);  // resynchronised to the writer
  ring.Write(2);
  EXPECT_EQ(ring.Next(), 2);
}

// A reader that comes while the writer is between its stores of the newest time, the
// index and the count waits for the publication to end: the time never pairs the low
// word of one packet with the high word of another (at a 2^32 boundary a jump back by
// 2^32 ticks), and the count and position taken up belong to the same packet.
TEST(RecRing, AReaderInTheMiddleOfAPublicationGetsTheWholeOfIt) {
  SmallRecRing ring;
  ring.Write(0);
  auto last = MakePacket(1, 0, 6, {1}, 0xFFFFFFFFull);
  ASSERT_EQ(qzRecRingWrite(ring.base(), kDataWords, Header(last)), 0);
  auto next = MakePacket(1, 0, 6, {2}, 0x100000000ull);
  const uint32_t at = ring.field(qzREC_INDEX);
  std::copy(next.begin(), next.end(), ring.words.begin() + qzREC_DATA / 4 + at);
  uint32_t& sequence = ring.field(qzRecRingSequenceOffset(kDataWords));
  // The writer stopped after the low word of the time and the index.
  sequence += 1;
  ring.field(qzREC_TIME_LOW) = 0;
  ring.field(qzREC_INDEX) = at + 10;
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    platform::StoreRelease(&ring.field(qzREC_TIME_HIGH), 1);
    platform::StoreRelease(&ring.field(qzREC_WRITTEN), 3);
    platform::StoreRelease(&sequence, sequence + 1);
  });
  EXPECT_EQ(qzRecRingTime(ring.base(), kDataWords), 0x100000000ull);
  writer.join();
  // The same moment for a reader taking up the writer's position.
  ring.field(qzREC_TIME_HIGH) = 0;
  ring.field(qzREC_WRITTEN) = 2;
  sequence += 1;
  std::thread writer2([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    platform::StoreRelease(&ring.field(qzREC_TIME_HIGH), 1);
    platform::StoreRelease(&ring.field(qzREC_WRITTEN), 3);
    platform::StoreRelease(&sequence, sequence + 1);
  });
  qzRecRingResync(ring.base(), &ring.reader, kDataWords);
  writer2.join();
  EXPECT_EQ(ring.reader.packetsRead, 3u);
  EXPECT_EQ(ring.reader.readIndex, at + 10);
  EXPECT_EQ(ring.reader.lastTime, 0x100000000ull);
}

// A reader must never hand out words the writer has not published at the reader's
// position: one that was lapped, or took up a position one packet ahead of the count,
// finds out at its next packet (and its next check reports the overrun), not after a
// run of plausible junk.
TEST(RecRing, AReaderOutOfStepGetsNoPacketAndAnOverrun) {
  struct Case {
    const char* what;
    void (*misplace)(SmallRecRing&, uint32_t& seq);
  };
  const Case cases[] = {
      {"lapped between two packets: its position now lies inside newer packets",
       [](SmallRecRing& ring, uint32_t& seq) {
         const uint32_t lap = ring.field(qzREC_WRAP);
         // Packets whose payload words look like headers of short packets.
         while (ring.field(qzREC_WRAP) == lap || ring.field(qzREC_INDEX) <= ring.reader.readIndex + 100) {
           auto p = MakePacket(1, 0, 37, {seq, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3}, 1000 + seq);
           ASSERT_EQ(qzRecRingWrite(ring.base(), ring.dataWords, Header(p)), 0);
           ++seq;
         }
       }},
      {"one packet ahead of its count (a position and a count of different packets)",
       [](SmallRecRing& ring, uint32_t& seq) {
         ring.Write(seq++);
         ring.reader.readIndex = ring.field(qzREC_INDEX);  // the position after the newest packet
         ring.Write(seq++, 3);                             // the writer is still on the packet there
         ring.field(qzREC_INDEX) = ring.reader.readIndex;
         ring.field(qzREC_WRITTEN) -= 1;
         ring.reader.packetsRead = ring.field(qzREC_WRITTEN) - 1;
       }},
  };
  for (const Case& c : cases) {
    SmallRecRing ring;
    uint32_t seq = 0;
    // Older laps leave whole packets everywhere, so what lies at a wrong position looks real.
    for (; ring.field(qzREC_WRAP) < 2; ++seq) ring.Write(seq, static_cast<uint16_t>(seq % 40));
    qzRecRingResync(ring.base(), &ring.reader, kDataWords);
    ring.Write(seq++);
    ASSERT_GE(ring.Next(), 0) << c.what;
    c.misplace(ring, seq);
    EXPECT_EQ(ring.Next(), -1) << c.what;
    unsigned level = 0;
    EXPECT_EQ(qzRecRingCheck(ring.base(), kDataWords, &ring.reader, &level, nullptr), qzRESULT_OVERRUN) << c.what;
    EXPECT_EQ(level, 3u) << c.what;
    ring.Write(seq);
    EXPECT_EQ(ring.Next(), seq) << c.what;  // in step again, at the writer
  }
}

// Readers take the writer's words as they find them, overwritten or not: random
// damage never leads a reader outside the ring.
TEST(RecRing, RandomDamageStaysInsideTheRing) {
  std::mt19937 random(77);
  for (int round = 0; round < 2000; ++round) {
    SmallRecRing ring;
    for (uint32_t seq = 0; seq < 20; ++seq) ring.Write(seq, static_cast<uint16_t>(random() % 50));
    for (int i = 0; i < 6; ++i) {
      const uint32_t value = (random() % 3 == 0) ? random() : random() % (kDataWords + 8);
      if (random() % 3 == 0)
        ring.words[random() % 5] = value;  // header words
      else
        ring.words[qzREC_DATA / 4 + random() % 2000] = value;
    }
    unsigned level = 0, pending = 0;
    for (int i = 0; i < 40; ++i) {
      qzRecRingCheck(ring.base(), kDataWords, &ring.reader, &level, &pending);
      ring.Next();
      if (random() % 5 == 0) ring.Write(100 + i, static_cast<uint16_t>(random() % 50));
      EXPECT_LE(level, 3u);
    }
  }
}

}  // namespace rec_ring_test
