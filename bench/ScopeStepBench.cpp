// One drawing step of two 30 kS/s traces at 100 ms per division (3,000 samples each, 40
// columns): the group packets appended to both histories, the step read back as min/max
// columns, flushed and taken off the command rings; beside a memcpy of the same samples.
#include "Oscilloscope/engine/ScopeEngine.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kSamplesPerStep = 3000;

// Every callback is empty, so the timed step includes no work on the sink's side.
class NullSink : public scope::ScopeEngineSink {
 public:
  void SetStateText(const char*) override {}
  void UpdateTimeBase() override {}
  void SpectrumStepReady() override {}
};

// Sets up two traces and one step's worth of packets before any timing. The display and sink are
// declared ahead of the engine because members are built in declaration order and the engine is
// constructed from both.
struct Rig {
  Rig() {
    display.FitToGrid(401, 301);
    display.SetTraceRange(0, 1000.0f, 1.0f);
    display.SetTraceRange(1, 1000.0f, 1.0f);
    display.SetPointsPerStep(40.0f, TRUE);
    engine.SetTraceSource(0, {true, 5, 0, 1});
    engine.SetTraceSource(1, {true, 5, 1, 1});
    engine.Acquisition().EnableTrace(0);
    engine.Acquisition().EnableTrace(1);
    // One step is 3000 ticks and one iteration feeds 3000 packets; at 40 points per step, each
    // column covers 3000 / 40 = 75 samples.
    engine.Acquisition().SetStepTicks(float(kSamplesPerStep));
    engine.StartHoldoff(0);
    packets.resize(size_t(kSamplesPerStep) * 5);  // header (4 words) + 2 samples
    for (int i = 0; i < kSamplesPerStep; ++i) {
      uint32_t* p = &packets[size_t(i) * 5];
      qzPKT_HEADER header{};
      header.type = 5;
      header.dlen = 1;
      std::memcpy(p, &header, sizeof header);
      // The two samples ramp with different periods: packet 250 carries 50 and -250.
      const int16_t samples[2] = {int16_t(i % 200), int16_t(-(i % 300))};
      std::memcpy(p + 4, samples, sizeof samples);
    }
  }
  scope::ScopeDisplayModel display;
  NullSink sink;
  scope::ScopeEngine engine{display, sink};
  std::vector<uint32_t> packets;
};

void BM_DrawStepTwoTraces(benchmark::State& state) {
  // The library may call this function several times while it settles on an iteration count. The
  // static rig is built once, so engine state carries over between calls.
  static auto* rig = new Rig();
  for (auto _ : state) {
    // Each packet is 5 words, hence the 20 bytes. The queues are emptied inside the timed loop, so
    // commands do not pile up from one iteration to the next.
    for (int i = 0; i < kSamplesPerStep; ++i)
      rig->engine.ProcessPktGroup(reinterpret_cast<const qzPKT_HEADER*>(&rig->packets[size_t(i) * 5]), 20);
    while (auto command = rig->display.Queues().TakeNext()) benchmark::DoNotOptimize(command->count);
  }
  state.SetItemsProcessed(state.iterations() * 2 * kSamplesPerStep);
}
BENCHMARK(BM_DrawStepTwoTraces)->Unit(benchmark::kMicrosecond);

void BM_MemcpySameSamples(benchmark::State& state) {
  // Samples are copied here as 32-bit values: 6000 * 4 = 24,000 bytes per iteration.
  std::vector<int32_t> from(size_t(2) * kSamplesPerStep, 7), to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * sizeof(int32_t));
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 2 * kSamplesPerStep);
}
BENCHMARK(BM_MemcpySameSamples)->Unit(benchmark::kMicrosecond);

}  // namespace
