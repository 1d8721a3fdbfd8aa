// The receive ring on small rings: order, wrap, counters modulo 2^32, level and overrun.
#include "instlib/qzRecRing.h"
#include "instlib/testing/TestInstance.h"
#include "platform/kernel/Atomics.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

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
  EXPECT_EQ(qzRecRingTime(ring.base()), 1000u + written - 1);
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
  qzRecRingResync(ring.base(), &ring.reader);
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

}  // namespace
