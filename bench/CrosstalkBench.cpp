// One tick of the crosstalk calculation: a channel's correlations in both bands
// against 271 other channels of 32,000 filtered samples (the most one instrument's
// sample group measures), beside a plain loop of the same multiply-adds (two passes
// over 30,000 values per band and partner), the filtering of one record and of a whole
// sample group's records (what the end of a pass's collection does). Then the
// calculation of a whole pass of a 512-channel run (256 channels, 32,640 pairs, the
// largest of its six passes; 130,816 pairs in all), beside the same plain loop.

#include "ChannelGrid/core/GridChannels.h"
#include "Crosstalk/core/CrosstalkMeasurement.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>

namespace {

constexpr uint32_t kChannels = 272;

class QuietWindow : public crosstalk::ICrosstalkWindow {
 public:
  void CellResultChanged(uint32_t) override {}
  void CellLabelChanged(uint32_t, const std::string&) override {}
  void ReportLoadLevel(unsigned) override {}
  void ApplySelection(const void*, std::size_t) override {}
  void MapAnnounced(const std::string&) override {}
  void MainProgramGone() override {}
};

std::vector<int16_t> Record(unsigned seed) {
  std::mt19937 random(seed);
  std::normal_distribution<double> normal(0.0, 2000.0);
  std::vector<int16_t> samples(crosstalk::kCollectionSamples);
  for (int16_t& s : samples) s = int16_t(std::clamp(normal(random), -32768.0, 32767.0));
  return samples;
}

// `channels` placed cells with filtered records, calculated as one pass.
std::unique_ptr<crosstalk::CrosstalkMeasurement> Filtered(uint32_t channels, QuietWindow& window) {
  auto m = std::make_unique<crosstalk::CrosstalkMeasurement>(grid::SingleInstrumentChannels(channels), false, window);
  std::vector<grid::GridPos> positions(channels);
  for (uint32_t i = 0; i < channels; ++i) {
    positions[i] = {int32_t(i % 16), int32_t(i / 16)};
    m->CellAt(i)->SetSamples(Record(i));
    m->CellAt(i)->FilterBands();
  }
  m->SetPositions(positions);
  return m;
}

void PlainLoop(benchmark::State& state, uint64_t pairs) {
  std::vector<double> x(30000, 1.5), y(30000, 2.5);
  for (auto _ : state) {
    double sum = 0.0;
    for (uint64_t pass = 0; pass < pairs * 2 * 2; ++pass)
      for (size_t i = 0; i < x.size(); ++i) sum += x[i] * y[i];
    benchmark::DoNotOptimize(sum);
  }
}

void BM_CalculateOneChannel(benchmark::State& state) {
  QuietWindow window;
  auto m = Filtered(kChannels, window);
  for (auto _ : state) m->CalculateChannel(0);
}
BENCHMARK(BM_CalculateOneChannel)->Unit(benchmark::kMillisecond);

void BM_PlainLoopOfTheSameWork(benchmark::State& state) { PlainLoop(state, kChannels - 1); }
BENCHMARK(BM_PlainLoopOfTheSameWork)->Unit(benchmark::kMillisecond);

constexpr uint32_t kPassChannels = 256;

void BM_CalculateTheLargestPassOf512Channels(benchmark::State& state) {
  QuietWindow window;
  auto m = Filtered(kPassChannels, window);
  for (auto _ : state)
    for (uint32_t index = 0; index < kPassChannels; ++index) m->CalculateChannel(index);
}
BENCHMARK(BM_CalculateTheLargestPassOf512Channels)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PlainLoopOfTheSamePass(benchmark::State& state) { PlainLoop(state, kPassChannels * (kPassChannels - 1) / 2); }
BENCHMARK(BM_PlainLoopOfTheSamePass)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FilterOneRecord(benchmark::State& state) {
  crosstalk::CrosstalkCell cell(1);
  cell.SetSamples(Record(1));
  for (auto _ : state) cell.FilterBands();
}
BENCHMARK(BM_FilterOneRecord)->Unit(benchmark::kMicrosecond);

// The end of a pass's collection: the records of a whole sample group filtered at once, as
// the pass's last packet is taken in on the window's thread.
void BM_FilterTheRecordsOfAPass(benchmark::State& state) {
  std::vector<std::unique_ptr<crosstalk::CrosstalkCell>> cells;
  for (uint32_t channel = 1; channel <= kChannels; ++channel) {
    cells.push_back(std::make_unique<crosstalk::CrosstalkCell>(channel));
    cells.back()->SetSamples(Record(channel));
  }
  for (auto _ : state)
    for (const auto& cell : cells) cell->FilterBands();
}
BENCHMARK(BM_FilterTheRecordsOfAPass)->Unit(benchmark::kMillisecond);

}  // namespace
