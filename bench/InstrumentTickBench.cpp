// The simulated instrument's data generator: the cost of one 10 ms tick with every
// front-end channel sampled at 30 kS/s in one group (the group list holds 272 of them),
// as a fraction of the tick's 10 ms budget. Baseline: copying the same bytes that one
// tick produces with memcpy.

#include "NexoraSim/engine/Instrument.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace {

constexpr double kTickSeconds = 0.010;
using Clock = std::chrono::steady_clock;

// An instrument running at level 50 with every front-end channel in the 30 kS/s group.
void PrepareFullLoad(Instrument& instrument) {
  instrument.Open();
  std::vector<uint8_t> scratch(OutputRing::kMaxPacket);
  for (uint32_t channel = 1; channel <= Instrument::kFrontEndChannels; ++channel) {
    qzPKT_CHANINFO set = instrument.Image().chaninfo[channel - 1];
    set.header.type = qzTYPE_CHANINFO_SAMPLING_SET;
    set.smpgroup = 5;
    instrument.HandleRequest(&set);
    while (instrument.PopOutput(scratch.data())) {
    }
  }
  qzPKT_SYSINFO run = instrument.Image().sysinfo;
  run.header.type = qzTYPE_SYSINFO_RUNLEVEL_SET;
  run.runlevel = qzRUNLEVEL_RUNNING;
  instrument.HandleRequest(&run);
  while (instrument.PopOutput(scratch.data())) {
  }
}

// Takes everything the tick produced, as the pump would; returns the bytes.
size_t Drain(Instrument& instrument, std::vector<uint8_t>& scratch) {
  size_t total = 0;
  while (uint32_t bytes = instrument.PopOutput(scratch.data())) total += bytes;
  return total;
}

// Percent of the 10 ms budget that one tick took, from the time measured around the work.
void SetBudgetCounters(benchmark::State& state, Clock::duration busy, double bytesPerTick) {
  const double secondsPerTick =
      std::chrono::duration<double>(busy).count() / static_cast<double>(state.iterations());
  state.counters["budget_percent"] = 100.0 * secondsPerTick / kTickSeconds;
  state.counters["bytes_per_tick"] = bytesPerTick;
}

void BM_GeneratorTickFullLoad(benchmark::State& state) {
  Instrument instrument;
  PrepareFullLoad(instrument);
  std::vector<uint8_t> scratch(OutputRing::kMaxPacket);
  size_t bytes = 0;
  Clock::duration busy{};
  for (auto _ : state) {
    const auto start = Clock::now();
    instrument.GenerateTick();
    busy += Clock::now() - start;
    state.PauseTiming();
    bytes += Drain(instrument, scratch);
    state.ResumeTiming();
  }
  SetBudgetCounters(state, busy, static_cast<double>(bytes) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_GeneratorTickFullLoad)->Unit(benchmark::kMicrosecond);

// Baseline: memcpy of one tick's output bytes, in packets of the group packet's size.
void BM_BaselineMemcpyTickBytes(benchmark::State& state) {
  Instrument instrument;
  PrepareFullLoad(instrument);
  std::vector<uint8_t> scratch(OutputRing::kMaxPacket);
  instrument.GenerateTick();
  const size_t tickBytes = Drain(instrument, scratch);
  constexpr size_t kPacket = 16 + 272 * 2;
  std::vector<uint8_t> source(tickBytes + kPacket, 1), target(tickBytes + kPacket);
  Clock::duration busy{};
  for (auto _ : state) {
    const auto start = Clock::now();
    for (size_t at = 0; at < tickBytes; at += kPacket) std::memcpy(&target[at], &source[at], kPacket);
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
    busy += Clock::now() - start;
  }
  SetBudgetCounters(state, busy, static_cast<double>(tickBytes));
}
BENCHMARK(BM_BaselineMemcpyTickBytes)->Unit(benchmark::kMicrosecond);

}  // namespace
