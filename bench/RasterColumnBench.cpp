// One raster column of 596 lines: a group packet of every channel's sample and a spike
// per channel binned, then the heartbeat that closes and draws the column, beside
// filling the same number of pixels with memset; and a group packet alone beside
// copying its bytes.
#include "Raster/core/RasterPainter.h"
#include "Raster/core/tests/FakeChannels.h"
#include "Raster/core/tests/RasterTestKit.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

using raster::testing::FakeChannels;
using raster::testing::Packet;

constexpr uint32_t kChannels = 596;
constexpr int kWidth = 400;

struct PaintingHost : raster::IRasterHost {
  void ColumnClosing(int j) override { painter->ColumnClosing(j); }
  void ColumnAdvanced(int j, raster::Advance how) override { painter->ColumnAdvanced(j, how); }
  raster::RasterPainter* painter = nullptr;
};

FakeChannels& Channels() {
  static FakeChannels channels = [] {
    FakeChannels c(kChannels);
    for (uint32_t k = 2; k <= kChannels; ++k) c.channels[k] = c.channels[1];
    c.counts = {kChannels, 0, 0};
    std::vector<uint16_t> all;
    for (uint32_t k = 1; k <= kChannels; ++k) all.push_back(uint16_t(k));
    c.groupLists[{1, 5}] = all;
    return c;
  }();
  return channels;
}

void BM_RasterColumn596Lines(benchmark::State& state) {
  PaintingHost host;
  raster::RasterModel model(Channels(), host);
  model.Start();
  raster::PixelSurface surface;
  const int height = int(kChannels + 2) * raster::LineHeight(1) + raster::kTopMargin;
  surface.Resize(kWidth, height);
  raster::RasterPainter painter(model, Channels(), surface);
  host.painter = &painter;
  painter.SetClientSize(kWidth, height);
  model.SetRate(1);
  Packet group(0, 5, uint16_t(kChannels / 2));
  for (uint32_t k = 0; k < kChannels; ++k) group.Put<int16_t>(16 + 2 * k, int16_t(k * 37 % 4000 - 2000));
  std::vector<Packet> spikes;
  for (uint32_t k = 1; k <= kChannels; ++k) spikes.push_back(raster::testing::Spike(uint16_t(k), uint16_t(k % 6)));
  Packet beat = raster::testing::Heartbeat();
  for (auto _ : state) {
    model.OnPacket(group.Header());
    for (Packet& s : spikes) model.OnPacket(s.Header());
    model.OnPacket(beat.Header());
  }
  benchmark::DoNotOptimize(surface.Pixels());
  state.counters["lines"] = double(model.Order().size());
}
BENCHMARK(BM_RasterColumn596Lines);

// The baseline: the column's pixels (its whole height) written with memset.
void BM_MemsetColumnPixels(benchmark::State& state) {
  const int height = int(kChannels + 2) * raster::LineHeight(1) + raster::kTopMargin;
  std::vector<uint32_t> pixels(static_cast<size_t>(height));
  for (auto _ : state) {
    std::memset(pixels.data(), 0x30, pixels.size() * sizeof(uint32_t));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemsetColumnPixels);

// A group packet of every channel's sample, as a frame reads hundreds of them; beside
// it, the baseline: the same packet's bytes copied with memcpy.
void BM_RasterGroupPacket596Samples(benchmark::State& state) {
  raster::IRasterHost host;
  raster::RasterModel model(Channels(), host);
  model.Start();
  model.SetDataColumns(kWidth);
  Packet group(0, 5, uint16_t(kChannels / 2));
  for (uint32_t k = 0; k < kChannels; ++k) group.Put<int16_t>(16 + 2 * k, int16_t(k * 37 % 4000 - 2000));
  for (auto _ : state) model.OnPacket(group.Header());
  benchmark::DoNotOptimize(model.BinAt(1, 0));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kChannels) * 2);
}
BENCHMARK(BM_RasterGroupPacket596Samples);

void BM_MemcpyGroupPacket(benchmark::State& state) {
  std::vector<uint8_t> from(16 + 2 * kChannels, 0x30), to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kChannels) * 2);
}
BENCHMARK(BM_MemcpyGroupPacket);

}  // namespace
