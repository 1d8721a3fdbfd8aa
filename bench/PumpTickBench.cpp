// The packet pump: one 10 ms tick with the instrument's output holding a full turn of
// 768 spike packets, and one tick while a burst of requests waits, as a fraction of the
// tick's 10 ms budget, against a real instance.
// Baseline: copying the same packets with memcpy into memory as large as the receive
// ring, at a moving position as the pump writes the ring. Both run in the steady state of
// a program that has run a while: the pages they write are resident.

#include "NexoraSim/engine/Instrument.h"
#include "NexoraSim/engine/Pump.h"
#include "instlib/qzLib.h"
#include "instlib/testing/TestInstance.h"
#include "platform/kernel/Atomics.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <span>
#include <sys/mman.h>
#include <vector>

namespace {

constexpr double kTickSeconds = 0.010;
constexpr uint32_t kPackets = nexora::Pump::kReceivePasses;
constexpr uint16_t kSpikeDlen = 28;  // a 48-sample spike: 128 bytes
constexpr size_t kSpikeBytes = 16 + 4 * kSpikeDlen;
using Clock = std::chrono::steady_clock;

class NullHost : public nexora::IPumpHost {
 public:
  void Post(nexora::PumpMessage) override {}
  void SetStatusText(uint32_t, std::string) override {}
  void UpdateRateChart(const nexora::RateSample&) override {}
  void CountChannelKinds(uint32_t) override {}
  void LaunchProgram(int, std::vector<std::string>) override {}
  void StartImpedanceTest() override {}
  void SetRecordingWatch(bool) override {}
};

std::vector<uint8_t> Spike(uint16_t chid, uint64_t time) {
  std::vector<uint8_t> packet(kSpikeBytes, 0);
  qzPKT_HEADER header{time, chid, 0, kSpikeDlen, 0, 0};
  std::memcpy(packet.data(), &header, sizeof header);
  for (size_t k = 32; k < kSpikeBytes; k += 2) packet[k] = static_cast<uint8_t>(k);
  return packet;
}

void SetBudgetCounters(benchmark::State& state, Clock::duration busy) {
  const double secondsPerTick =
      std::chrono::duration<double>(busy).count() / static_cast<double>(state.iterations());
  state.counters["budget_percent"] = 100.0 * secondsPerTick / kTickSeconds;
  state.counters["bytes_per_tick"] = double(kPackets * kSpikeBytes);
}

// A real instance with the pump past its start-up and the instrument's own generator
// silent: what a benchmark gives it is the whole load.
struct QuietPump {
  QuietPump() {
    instance.SetInstrumentState(2, qzINSTRUMENT_ABSENT);
    instance.SetInstrumentState(3, qzINSTRUMENT_ABSENT);
    sim.Open(qzGetWritableCfgBuffer(0));
    // Resident as after the first lap of the ring and the first spikes of every channel.
    std::memset(instance.views().rec + qzREC_DATA, 0, qzREC_DATA_WORDS * size_t(4));
    for (qzSPKCACHE& cache : qzGetSpikeBuffer(0)->cache) std::memset(cache.spikes, 0, sizeof cache.spikes);
    std::vector<uint8_t> scratch(OutputRing::kMaxPacket);
    while (pump.TickCount() < nexora::LinkSupervisor::kStartupTicks) {
      pump.Tick();
      sim.Image().sysinfo.runlevel = 30;
    }
    while (sim.PopOutput(scratch.data())) {
    }
  }

  instlib::testing::TestInstance instance;
  Instrument sim;
  NullHost host;
  nexora::Pump pump{0, host, {&sim, nullptr, nullptr}};
};

void BM_PumpTickFullTurn(benchmark::State& state) {
  QuietPump quiet;
  std::vector<std::vector<uint8_t>> packets;
  for (uint32_t k = 0; k < kPackets; ++k) packets.push_back(Spike(static_cast<uint16_t>(1 + k % 512), k));

  Clock::duration busy{};
  for (auto _ : state) {
    for (const auto& p : packets) quiet.sim.PushOutput(p.data());
    const auto start = Clock::now();
    quiet.pump.Tick();
    busy += Clock::now() - start;
  }
  SetBudgetCounters(state, busy);
}
BENCHMARK(BM_PumpTickFullTurn)->Unit(benchmark::kMicrosecond);

// A tick while a burst of sampling requests waits in the global ring: the receive loop
// moves the answers to what the last tick handed over (a channel report and the reports
// of the five sample groups each), and the tick hands over as many more as the next one
// can move.
void BM_PumpTickRequestBurst(benchmark::State& state) {
  QuietPump quiet;
  const uint32_t* consumedWord = platform::WordAt(quiet.instance.views().xmtGlobal, qzXMT_CONSUMED);
  const uint32_t first = platform::LoadAcquire(consumedWord);
  uint32_t queued = 0;
  Clock::duration busy{};
  for (auto _ : state) {
    while (queued - (platform::LoadAcquire(consumedWord) - first) < 1024)
      qzSetAinpSampling(1 + queued++ % 512, 6, 0, 0);
    const auto start = Clock::now();
    quiet.pump.Tick();
    busy += Clock::now() - start;
  }
  SetBudgetCounters(state, busy);
  state.counters.erase("bytes_per_tick");
  state.counters["requests_per_tick"] =
      double(platform::LoadAcquire(consumedWord) - first) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PumpTickRequestBurst)->Unit(benchmark::kMicrosecond);

void BM_BaselineMemcpyTurnBytes(benchmark::State& state) {
  std::vector<uint8_t> source(kPackets * kSpikeBytes, 1);
  const size_t ringBytes = qzREC_DATA_WORDS * size_t(4);
  void* mapping = mmap(nullptr, ringBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) return state.SkipWithError("no memory for the baseline");
  std::span<uint8_t> ring(static_cast<uint8_t*>(mapping), ringBytes);
  std::memset(ring.data(), 0, ring.size());
  size_t at = 0;
  Clock::duration busy{};
  for (auto _ : state) {
    const auto start = Clock::now();
    for (size_t k = 0; k < source.size(); k += kSpikeBytes) {
      if (at + kSpikeBytes > ring.size()) at = 0;
      std::memcpy(&ring[at], &source[k], kSpikeBytes);
      at += kSpikeBytes;
    }
    benchmark::DoNotOptimize(ring.data());
    benchmark::ClobberMemory();
    busy += Clock::now() - start;
  }
  SetBudgetCounters(state, busy);
  munmap(mapping, ringBytes);
}
BENCHMARK(BM_BaselineMemcpyTurnBytes)->Unit(benchmark::kMicrosecond);

// The floor of what the pump must move: every spike is copied into the receive ring and
// into the next slot of its channel's spike cache. The same two memcpy per packet into
// memory laid out as the two.
void BM_BaselineMemcpyRingAndSpikeCache(benchmark::State& state) {
  std::vector<uint8_t> source(kPackets * kSpikeBytes, 1);
  const size_t ringBytes = qzREC_DATA_WORDS * size_t(4);
  const size_t cacheBytes = sizeof(qzSPKBUFF);
  void* ringMap = mmap(nullptr, ringBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  void* cacheMap = mmap(nullptr, cacheBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (ringMap == MAP_FAILED || cacheMap == MAP_FAILED) return state.SkipWithError("no memory for the baseline");
  auto* ring = static_cast<uint8_t*>(ringMap);
  auto* cache = static_cast<qzSPKBUFF*>(cacheMap);
  std::memset(ring, 0, ringBytes);
  std::memset(cacheMap, 0, cacheBytes);
  size_t at = 0;
  Clock::duration busy{};
  for (auto _ : state) {
    const auto start = Clock::now();
    for (uint32_t k = 0; k < kPackets; ++k) {
      const uint8_t* packet = &source[k * kSpikeBytes];
      if (at + kSpikeBytes > ringBytes) at = 0;
      std::memcpy(ring + at, packet, kSpikeBytes);
      at += kSpikeBytes;
      qzSPKCACHE& channel = cache->cache[k % 512];
      std::memcpy(&channel.spikes[channel.nextSlot], packet, kSpikeBytes);
      channel.nextSlot = channel.nextSlot + 1 == qzSPIKE_SLOTS ? 0 : channel.nextSlot + 1;
    }
    benchmark::DoNotOptimize(ring);
    benchmark::ClobberMemory();
    busy += Clock::now() - start;
  }
  SetBudgetCounters(state, busy);
  munmap(ringMap, ringBytes);
  munmap(cacheMap, cacheBytes);
}
BENCHMARK(BM_BaselineMemcpyRingAndSpikeCache)->Unit(benchmark::kMicrosecond);

}  // namespace
