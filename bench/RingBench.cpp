// Transmit-ring enqueue and consume, receive-ring reading, each beside a memcpy of the
// same bytes measured in the same run.
//
//   build/bench/bench_rings
#include "instlib/qzRecRing.h"
#include "instlib/qzXmtRing.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr uint16_t kDlen = 12;  // a 64-byte packet
constexpr size_t kBytes = (qzPKT_HEADER_WORDS + kDlen) * 4;

struct Packet {
  Packet() {
    header()->chid = 0x8000;
    header()->type = 0xE0;
    header()->dlen = kDlen;
    for (uint32_t i = 4; i < std::size(words); ++i) words[i] = i * 2654435761u;
  }
  qzPKT_HEADER* header() { return reinterpret_cast<qzPKT_HEADER*>(words); }
  uint32_t words[qzPKT_HEADER_WORDS + kDlen] = {};
};
static_assert(sizeof(Packet) == 64);

struct HeapRing {
  explicit HeapRing(uint32_t lastStart) : words(qzXmtRingBytes(lastStart + qzXMT_MARGIN_WORDS) / 4, 0) {
    qzXmtRingInit(base(), lastStart + qzXMT_MARGIN_WORDS);
  }
  uint8_t* base() { return reinterpret_cast<uint8_t*>(words.data()); }
  size_t bytes() const { return words.size() * 4; }
  std::vector<uint32_t> words;
};

// Baseline: copy the packet's 64 bytes into a slot and back out, as a lock-free ring
// at best would.
void BM_Memcpy64(benchmark::State& state) {
  Packet packet;
  alignas(64) uint8_t slot[kBytes], out[kBytes];
  for (auto _ : state) {
    std::memcpy(slot, packet.words, kBytes);
    benchmark::DoNotOptimize(slot);
    std::memcpy(out, slot, kBytes);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kBytes);
}
BENCHMARK(BM_Memcpy64);

// One writer: enqueue one 64-byte packet and consume it.
void BM_XmtEnqueueConsume(benchmark::State& state) {
  HeapRing ring(1 << 14);  // cache-resident, like the baseline's buffers
  auto consumer = std::make_unique<qzXmtConsumer>();
  Packet packet;
  for (auto _ : state) {
    qzXmtTryPut(ring.base(), ring.bytes(), packet.header(), 42);
    benchmark::DoNotOptimize(qzXmtTake(ring.base(), ring.bytes(), consumer.get()));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kBytes);
}
BENCHMARK(BM_XmtEnqueueConsume);

// Several writers contending for the head of one ring with room for every packet of
// the run: the throughput of the compare-and-swap, and proof that a lost race never
// looks like a full ring (noRoomPerPacket stays 0).
constexpr int64_t kContendedPackets = 200000;  // per thread and run
HeapRing* gContended = nullptr;

void BM_XmtEnqueueContended(benchmark::State& state) {
  if (state.thread_index() == 0)
    gContended = new HeapRing(static_cast<uint32_t>(kContendedPackets * state.threads() * (qzPKT_HEADER_WORDS + kDlen)) + 64);
  Packet packet;
  int64_t noRoom = 0;
  for (auto _ : state) {
    // Other threads start only after thread 0 has set the ring up (the loop starts on a barrier).
    if (qzXmtTryPut(gContended->base(), gContended->bytes(), packet.header(), 42) != qzXmtPut::Published) ++noRoom;
  }
  state.counters["noRoomPerPacket"] =
      benchmark::Counter(double(noRoom) / double(state.iterations()), benchmark::Counter::kAvgThreads);
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(int64_t(state.iterations()) * kBytes);
  if (state.thread_index() == 0) {  // every thread has left the loop (it ends on a barrier)
    delete gContended;
    gContended = nullptr;
  }
}
BENCHMARK(BM_XmtEnqueueContended)->Threads(1)->Threads(8)->Iterations(kContendedPackets)->UseRealTime();

// Baseline of the contended case: each thread copies the same 64 bytes into its own buffer.
void BM_Memcpy64Threads(benchmark::State& state) {
  Packet packet;
  alignas(64) uint8_t slot[kBytes];
  for (auto _ : state) {
    std::memcpy(slot, packet.words, kBytes);
    benchmark::DoNotOptimize(slot);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(int64_t(state.iterations()) * kBytes);
}
BENCHMARK(BM_Memcpy64Threads)->Threads(1)->Threads(8)->UseRealTime();

// Reading the receive ring: the reader is handed a pointer per packet and reads the
// 64 bytes; the baseline copies them.
void BM_RecRingRead(benchmark::State& state) {
  constexpr uint32_t kDataWords = qzREC_MARGIN_WORDS + (1 << 20);
  std::vector<uint32_t> words(qzRecRingBytes(kDataWords) / 4, 0);
  auto* ring = reinterpret_cast<uint8_t*>(words.data());
  Packet packet;
  // Half a lap: a reader that starts over at 0 reads packets the writer has not come
  // round to (one a lap behind is lapped, and gets none).
  while (*reinterpret_cast<uint32_t*>(ring + qzREC_INDEX) < kDataWords / 2) qzRecRingWrite(ring, kDataWords, packet.header());
  qzRecReader reader{};
  alignas(64) uint8_t out[kBytes];
  for (auto _ : state) {
    const qzPKT_HEADER* p = qzRecRingNext(ring, kDataWords, &reader);
    if (!p) {
      state.PauseTiming();
      reader = {};
      state.ResumeTiming();
      continue;
    }
    std::memcpy(out, p, kBytes);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kBytes);
}
BENCHMARK(BM_RecRingRead);

void BM_Memcpy64Read(benchmark::State& state) {
  Packet packet;
  alignas(64) uint8_t out[kBytes];
  for (auto _ : state) {
    std::memcpy(out, packet.words, kBytes);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kBytes);
}
BENCHMARK(BM_Memcpy64Read);

}  // namespace


