// The ring protocols with threads, for the race detector: many transmit-ring writers
// and one consumer; one receive-ring writer and readers.
#include "RecStress.h"
#include "XmtStress.h"
#include "instlib/qzChannels.h"
#include "instlib/qzRecRing.h"
#include "instlib/testing/TestInstance.h"
#include "platform/kernel/Clock.h"

#include <atomic>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kWriters = 8;

TEST(RingThreads, TransmitRingWritersAndConsumer) {
  constexpr uint32_t kPackets = 20000;
  std::vector<uint32_t> words(qzXmtRingBytes(4096 + qzXMT_MARGIN_WORDS) / 4, 0);
  auto* ring = reinterpret_cast<uint8_t*>(words.data());
  const size_t bytes = words.size() * 4;
  qzXmtRingInit(ring, 4096 + qzXMT_MARGIN_WORDS);
  std::atomic<uint32_t> done{0};
  std::atomic<bool> stop{false};
  std::vector<std::thread> writers;
  for (uint32_t w = 0; w < kWriters; ++w)
    writers.emplace_back([&, w] {
      stress::WritePackets(ring, bytes, w, kPackets, &stop);
      done.fetch_add(1);
    });
  stress::Checker checker(kWriters);
  stress::Consume(ring, bytes, checker, uint64_t(kWriters) * kPackets, [&] { return done.load() == kWriters; });
  stop.store(true);
  for (auto& t : writers) t.join();
  EXPECT_EQ(checker.taken(), uint64_t(kWriters) * kPackets);
}

TEST(RingThreads, ReceiveRingWriterAndReaders) {
  constexpr uint32_t kDataWords = 1u << 20;  // the writer stays within one lap
  constexpr uint32_t kPackets = 50000;
  std::vector<uint32_t> words(qzRecRingBytes(kDataWords) / 4, 0);
  auto* ring = reinterpret_cast<uint8_t*>(words.data());
  std::vector<std::thread> readers;
  std::atomic<int> failures{0};
  for (int r = 0; r < 3; ++r)
    readers.emplace_back([&] {
      qzRecReader reader{};
      uint32_t expected = 0;
      while (expected < kPackets) {
        unsigned level = 0;
        if (qzRecRingCheck(ring, kDataWords, &reader, &level, nullptr) != 0) failures.fetch_add(1);
        while (const qzPKT_HEADER* p = qzRecRingNext(ring, kDataWords, &reader)) {
          const auto* w = reinterpret_cast<const uint32_t*>(p);
          if (w[4] != expected || p->dlen != 1 + expected % 9 || p->time != 1000 + uint64_t(expected)) failures.fetch_add(1);
          ++expected;
        }
        std::this_thread::yield();
      }
    });
  uint32_t packet[qzPKT_HEADER_WORDS + 16] = {};
  auto* header = reinterpret_cast<qzPKT_HEADER*>(packet);
  for (uint32_t seq = 0; seq < kPackets; ++seq) {
    header->time = 1000 + seq;
    header->dlen = static_cast<uint16_t>(1 + seq % 9);
    packet[4] = seq;
    ASSERT_EQ(qzRecRingWrite(ring, kDataWords, header), 0);
  }
  for (auto& t : readers) t.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(qzRecRingTime(ring, kDataWords), 1000u + kPackets - 1);
}

// Readers that keep taking up the writer's position while it writes: the count and the
// position they take belong to the same packet, so the next packet is whole and the one
// the count says.
TEST(RingThreads, ReadersTakingUpTheWritersPositionStayInStep) {
  constexpr uint32_t kDataWords = 1u << 22;  // the writer stays within one lap
  constexpr uint32_t kPackets = 200000;
  std::vector<uint32_t> words(qzRecRingBytes(kDataWords) / 4, 0);
  auto* ring = reinterpret_cast<uint8_t*>(words.data());
  std::atomic<bool> done{false};
  std::atomic<int> failures{0};
  std::atomic<uint64_t> resyncs{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 2; ++r)
    readers.emplace_back([&] {
      while (!done.load()) {
        qzRecReader reader{};
        qzRecRingResync(ring, &reader, kDataWords);
        resyncs.fetch_add(1);
        for (int read = 0; read < 3 && !done.load();) {
          const uint32_t expected = reader.packetsRead;
          if (const qzPKT_HEADER* p = qzRecRingNext(ring, kDataWords, &reader)) {
            if (!recstress::IsPacket(p, expected)) failures.fetch_add(1);
            ++read;
          } else if (reader.lostStep) {
            failures.fetch_add(1);
            break;
          } else {
            std::this_thread::yield();
          }
        }
      }
    });
  uint32_t packet[qzPKT_HEADER_WORDS + 16] = {};
  for (uint32_t seq = 0; seq < kPackets; ++seq) {
    recstress::Fill(packet, seq);
    ASSERT_EQ(qzRecRingWrite(ring, kDataWords, reinterpret_cast<const qzPKT_HEADER*>(packet)), 0);
    if (seq % 16 == 15) std::this_thread::yield();
  }
  done.store(true);
  for (auto& t : readers) t.join();
  EXPECT_EQ(failures.load(), 0) << "in " << resyncs.load() << " resyncs";
}

// The instrument states are shared words that the pump, the window and other programs
// write and read at the same time: every access is atomic.
TEST(RingThreads, InstrumentStatesAreWrittenAndReadAtomically) {
  instlib::testing::TestInstance instance;
  std::atomic<bool> done{false};
  std::thread reader([&] {
    uint32_t seen = 0;
    while (!done.load()) seen |= qzGetInstrumentState(2);
    EXPECT_LE(seen, 3u);
  });
  for (uint32_t i = 0; i < 20000; ++i) qzSetInstrumentState(2, i % 4);
  done.store(true);
  reader.join();
}

// The newest time stamp is two words: a reader must never see the low word of one
// packet with the high word of another, which at a 2^32-tick boundary looks like a jump
// back by 2^32 ticks.
TEST(RingThreads, TheNewestTimeNeverGoesBackAcrossA2To32Boundary) {
  constexpr uint32_t kDataWords = qzREC_MARGIN_WORDS + 4096;
  constexpr int64_t kRunNs = 200000000;
  std::vector<uint32_t> words(qzRecRingBytes(kDataWords) / 4, 0);
  auto* ring = reinterpret_cast<uint8_t*>(words.data());
  std::atomic<bool> done{false};
  std::atomic<uint64_t> backwards{0}, readings{0};
  std::thread reader([&] {
    uint64_t last = 0;
    while (!done.load(std::memory_order_relaxed)) {
      const uint64_t now = qzRecRingTime(ring, kDataWords);
      if (now < last) backwards.fetch_add(1);
      last = now;
      readings.fetch_add(1, std::memory_order_relaxed);
    }
  });
  uint32_t packet[qzPKT_HEADER_WORDS] = {};
  auto* header = reinterpret_cast<qzPKT_HEADER*>(packet);
  // Times just below and just at every boundary: ..., 2^32 k - 1, 2^32 k, ...
  const int64_t end = platform::MonotonicNs() + kRunNs;
  for (uint64_t k = 0; k % 4096 != 0 || platform::MonotonicNs() < end; ++k) {
    header->time = ((k / 2 + 1) << 32) - (k % 2 == 0 ? 1 : 0);
    ASSERT_EQ(qzRecRingWrite(ring, kDataWords, header), 0);
  }
  done.store(true);
  reader.join();
  EXPECT_EQ(backwards.load(), 0u) << "in " << readings.load() << " readings";
}

}  // namespace
