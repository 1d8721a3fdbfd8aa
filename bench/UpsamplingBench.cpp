// Upsampling one 30 kHz sample of all 272 lanes (zero-stuffed input at one point in 30):
// the vector form, the lane-by-lane form, and a plain copy of the same words as the baseline.
// One iteration is one sample; the budget of a sample is 33 us.

#include "tavrelserver/host/upsampling.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kLanes = UPSAMPLING_LANES;
constexpr int kPeriod = 30;

// The coded words of 30 samples: a point on the first, zeros after.
std::vector<int16_t> Input() {
  std::vector<int16_t> words(size_t(kPeriod) * kLanes, int16_t(-32768));
  for (int lane = 0; lane < kLanes; ++lane) words[size_t(lane)] = int16_t(uint16_t(32768 - 100 * (lane % 50)));
  return words;
}

void SetUp() {
  for (int lane = 0; lane < kLanes; ++lane) {
    SetUpsamplingFilter(lane, UPSAMPLING_DEFAULT_FILTER);
    SetUpsamplingPeriod(uint32_t(lane), kPeriod);
  }
}

template <void (*Filter)(int16_t*)>
void BM_Filter(benchmark::State& state) {
  SetUp();
  const std::vector<int16_t> input = Input();
  int16_t words[kLanes];
  int sample = 0;
  for (auto _ : state) {
    memcpy(words, input.data() + size_t(sample) * kLanes, sizeof words);
    Filter(words);
    benchmark::DoNotOptimize(words);
    sample = (sample + 1) % kPeriod;
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kLanes);
}

void BM_PlainCopy(benchmark::State& state) {
  const std::vector<int16_t> input = Input();
  int16_t words[kLanes];
  int sample = 0;
  for (auto _ : state) {
    memcpy(words, input.data() + size_t(sample) * kLanes, sizeof words);
    benchmark::DoNotOptimize(words);
    benchmark::ClobberMemory();
    sample = (sample + 1) % kPeriod;
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kLanes);
}

BENCHMARK_TEMPLATE(BM_Filter, Upsample)->Name("Upsample/vector");
BENCHMARK_TEMPLATE(BM_Filter, UpsampleReference)->Name("Upsample/lane_by_lane");
BENCHMARK(BM_PlainCopy)->Name("Upsample/baseline_plain_copy");

}  // namespace
