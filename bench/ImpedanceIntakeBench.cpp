// The impedance view's intake of the simulated instrument's sample groups: one packet of
// 272 headstage samples, each counting 200 times, as the window thread takes it. The
// simulator sends 30,000 such packets a second, so a packet has 33 us.
// Baselines in the same run: the cells fed one sample at a time, 200 times over (how the
// intake took the repeats before), and a plain loop that only reads the packet's samples
// into as many counters.

#include "ChannelGrid/impedance/ImpedanceMeasurement.h"
#include "ChannelGrid/impedance/tests/FakeCellOwner.h"
#include "ChannelGrid/impedance/tests/MeasurementTesting.h"
#include "instlib/testing/TestInstance.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr uint32_t kChannels = qzMAX_GROUP_CHANS;
constexpr uint32_t kTicks = 64;            // distinct sample rows, one per 10 ms tick
constexpr uint32_t kPacketsPerTick = 300;  // every packet of a tick carries the same row
constexpr double kPacketBudgetSeconds = 1.0 / 30000.0;

// The simulator's signal: a random walk per channel, one value a tick.
std::vector<std::vector<int16_t>> SampleRows() {
  std::mt19937 random(7);
  std::vector<int32_t> value(kChannels, 0);
  std::vector<std::vector<int16_t>> rows(kTicks, std::vector<int16_t>(kChannels));
  for (auto& row : rows)
    for (uint32_t k = 0; k < kChannels; ++k)
      row[k] = int16_t(value[k] = (value[k] + int32_t(random() % 512) - 256) / 2);
  return rows;
}

using Clock = std::chrono::steady_clock;

// The share of a packet's 33 us that one packet took.
void SetBudget(benchmark::State& state, Clock::time_point started) {
  const double perPacket = std::chrono::duration<double>(Clock::now() - started).count() / double(state.iterations());
  state.counters["budget_percent"] = 100.0 * perPacket / kPacketBudgetSeconds;
}

// The whole intake: a headstage measurement on the simulator collecting, its sample map
// built from ten equal packets.
void BM_IntakeOfOnePacket(benchmark::State& state) {
  instlib::testing::TestInstance instance;
  impedance::testing::StoredInstruments instruments(instance);
  instruments.Add(1, kChannels, 0);
  impedance::testing::RecordingWindow window;
  impedance::ImpedanceMeasurement m(grid::ReadGridChannels(), {.simulator = true}, window);
  m.PrepareChannels(0);
  instruments.SetGroup5(1, m.MeasuredList(1));
  m.SetState(impedance::kCollecting);
  std::vector<std::vector<uint8_t>> packets;
  uint64_t time = 0;
  for (const auto& row : SampleRows()) packets.push_back(impedance::testing::GroupPacket(1, row, 5, time += 300));
  for (int k = 0; k < 10; ++k) m.HandlePacket(packets[0].data(), packets[0].size());
  uint64_t n = 0;
  const Clock::time_point started = Clock::now();
  for (auto _ : state) {
    const auto& packet = packets[(n++ / kPacketsPerTick) % kTicks];
    m.HandlePacket(packet.data(), packet.size());
  }
  SetBudget(state, started);
}
BENCHMARK(BM_IntakeOfOnePacket);

// The cells alone, each repeat its own call: what a packet cost before.
void BM_CellsFedOneSampleAtATime(benchmark::State& state) {
  impedance::testing::FakeCellOwner owner;
  owner.channels = kChannels;
  std::vector<std::unique_ptr<impedance::ImpedanceCell>> cells;
  for (uint32_t c = 1; c <= kChannels; ++c)
    cells.push_back(std::make_unique<impedance::ImpedanceCell>(owner, c, c, impedance::CellSetup{.simulator = true}));
  const auto rows = SampleRows();
  uint64_t n = 0;
  const Clock::time_point started = Clock::now();
  for (auto _ : state) {
    const auto& row = rows[(n++ / kPacketsPerTick) % kTicks];
    for (uint32_t k = 0; k < kChannels; ++k)
      for (uint32_t r = 0; r < impedance::kSimulatorRepeats; ++r) cells[k]->AddSample(row[k], n);
  }
  SetBudget(state, started);
}
BENCHMARK(BM_CellsFedOneSampleAtATime);

// The floor: the packet's samples read once into as many counters.
void BM_PlainLoopOverThePacketsSamples(benchmark::State& state) {
  const auto rows = SampleRows();
  std::vector<int64_t> counters(kChannels, 0);
  uint64_t n = 0;
  const Clock::time_point started = Clock::now();
  for (auto _ : state) {
    const auto& row = rows[(n++ / kPacketsPerTick) % kTicks];
    for (uint32_t k = 0; k < kChannels; ++k) counters[k] += row[k] > 8 ? 1 : 0;
    benchmark::DoNotOptimize(counters.data());
  }
  SetBudget(state, started);
}
BENCHMARK(BM_PlainLoopOverThePacketsSamples);

}  // namespace
