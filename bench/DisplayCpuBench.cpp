// Processor share of the display programs at full rate, beside a bare reader of the same
// receive ring running at the same time (run under an X display:
// bash scripts/with-xvfb.sh build/bench/bench_display_cpu). Nexora runs
// headless on its simulated instrument with spikes on every channel and the first 272
// channels sampled at 30 kS/s. Each program is started with a bare reader beside it,
// both are given time to settle, and then their processor time (all threads) over the
// same stretch of wall time is reported as cpu_percent and reader_percent of one core,
// with times_reader their quotient; the iteration time is that stretch.
//
// The programs come from this build's bin folder, or from the folder named by
// VELTRANE_BENCH_PROGRAMS (another build's), so two builds of a program can be measured
// in turn beside the same Nexora and readers.

#include "bench/support/ProgramWorld.h"
#include "instlib/qzLib.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kFullRateGroup = 5;  // 30 kS/s
constexpr uint32_t kFullRateChannels = 272;
constexpr auto kSettle = std::chrono::seconds(6);
constexpr auto kStretch = std::chrono::seconds(10);

uint32_t GroupLength(uint32_t group) {
  char label[16] = {};
  uint32_t period = 0, length = 0;
  return qzGetSampleGroupInfo(1, group, label, &period, &length) == 0 ? length : 0;
}

class World {
 public:
  World() {
    if (!programs_.Ready()) return;
    for (uint32_t chan = 1; chan <= kFullRateChannels; ++chan) qzSetAinpSampling(chan, 0, kFullRateGroup);
    ready_ = bench::WaitFor([] { return GroupLength(kFullRateGroup) >= kFullRateChannels; }, std::chrono::seconds(60));
  }
  bool Ready() const { return ready_; }

 private:
  bench::ProgramWorld programs_;
  bool ready_ = false;
};

World& TheWorld() {
  static World world;
  return world;
}

// The processor share of a started program over the stretch, beside that of a bare
// reader started with it and measured over the same stretch, so both see the same load.
void Measure(benchmark::State& state, const std::string& program, const std::vector<std::string>& arguments) {
  if (!TheWorld().Ready()) {
    state.SkipWithError("Nexora did not reach full rate (run under scripts/with-xvfb.sh)");
    return;
  }
  double percent = 0, readerPercent = 0;
  for (auto _ : state) {
    auto reader = bench::StartProgram(bench::OwnFolder() + "/bench_bare_reader");
    auto child = bench::StartProgram(program, arguments);
    if (!child || !reader) {
      // The one that started would outlive the run and hold its output open.
      if (child) bench::EndProgram(*child);
      if (reader) bench::EndProgram(*reader);
      state.SkipWithError("could not start");
      return;
    }
    std::this_thread::sleep_for(kSettle);
    const double cpu0 = bench::CpuSeconds(child->Pid()), reader0 = bench::CpuSeconds(reader->Pid());
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(kStretch);
    const double cpu1 = bench::CpuSeconds(child->Pid()), reader1 = bench::CpuSeconds(reader->Pid());
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    const bool running = child->IsRunning() && reader->IsRunning();
    bench::EndProgram(*child);
    bench::EndProgram(*reader);
    if (!running) {
      state.SkipWithError("the program ended by itself");
      return;
    }
    state.SetIterationTime(wall);
    percent += 100.0 * (cpu1 - cpu0) / wall;
    readerPercent += 100.0 * (reader1 - reader0) / wall;
  }
  const double n = double(state.iterations());
  state.counters["cpu_percent"] = benchmark::Counter(percent / n);
  state.counters["reader_percent"] = benchmark::Counter(readerPercent / n);
  state.counters["times_reader"] = benchmark::Counter(readerPercent > 0 ? percent / readerPercent : 0.0);
}

void BM_Program(benchmark::State& state, const char* program, std::vector<std::string> arguments) {
  Measure(state, program, arguments);
}

void Configure(benchmark::internal::Benchmark* b) { b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2); }

// What reading the ring and repainting a square of a window on every report costs a Qt
// program, with a report at every tick (0) or at most every 20 ms (Single's previews) or
// 40 ms (Panel's frames): the floor under a display program's share.
void BM_WindowedReader(benchmark::State& state) {
  Measure(state, bench::OwnFolder() + "/bench_windowed_reader", {std::to_string(state.range(0))});
}
BENCHMARK(BM_WindowedReader)->ArgName("report_ms")->Arg(0)->Arg(20)->Arg(40)->Apply(Configure);
BENCHMARK_CAPTURE(BM_Program, Oscilloscope, "Oscilloscope", {})->Apply(Configure);
BENCHMARK_CAPTURE(BM_Program, Panel, "Panel", {})->Apply(Configure);
BENCHMARK_CAPTURE(BM_Program, Single, "Single", {"1", "--instance", "0"})->Apply(Configure);
BENCHMARK_CAPTURE(BM_Program, Raster, "Raster", {})->Apply(Configure);

}  // namespace
