// The ring protocols with threads, for the race detector: many transmit-ring writers
// and one consumer; one receive-ring writer and readers.
#include "XmtStress.h"
#include "instlib/qzRecRing.h"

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
  EXPECT_EQ(qzRecRingTime(ring), 1000u + kPackets - 1);
}

}  // namespace
