// One tick of the crosstalk calculation: a channel's correlations in both bands
// against 271 other channels of 32,000 filtered samples (the most one instrument's
// sample group measures), beside a plain loop of the same multiply-adds (two passes
// over 30,000 values per band and partner), and the filtering of one record.

#include "ChannelGrid/core/GridChannels.h"
#include "Crosstalk/core/CrosstalkMeasurement.h"

#include <benchmark/benchmark.h>

#include <algorithm>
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

void BM_CalculateOneChannel(benchmark::State& state) {
  QuietWindow window;
  crosstalk::CrosstalkMeasurement m(grid::SingleInstrumentChannels(kChannels), false, window);
  std::vector<grid::GridPos> positions(kChannels);
  for (uint32_t i = 0; i < kChannels; ++i) {
    positions[i] = {int32_t(i % 16), int32_t(i / 16)};
    m.CellAt(i)->SetSamples(Record(i));
    m.CellAt(i)->FilterBands();
  }
  m.SetPositions(positions);
  for (auto _ : state) m.CalculateChannel(0);
}
BENCHMARK(BM_CalculateOneChannel)->Unit(benchmark::kMillisecond);

void BM_PlainLoopOfTheSameWork(benchmark::State& state) {
  std::vector<double> x(30000, 1.5), y(30000, 2.5);
  for (auto _ : state) {
    double sum = 0.0;
    for (uint32_t pass = 0; pass < (kChannels - 1) * 2 * 2; ++pass)
      for (size_t i = 0; i < x.size(); ++i) sum += x[i] * y[i];
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_PlainLoopOfTheSameWork)->Unit(benchmark::kMillisecond);

void BM_FilterOneRecord(benchmark::State& state) {
  crosstalk::CrosstalkCell cell(1);
  cell.SetSamples(Record(1));
  for (auto _ : state) cell.FilterBands();
}
BENCHMARK(BM_FilterOneRecord)->Unit(benchmark::kMicrosecond);

}  // namespace
