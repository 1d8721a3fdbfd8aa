// "Recalculate all" PCA bases against the emulator's sample ring: 540 batches become due
// at once, and the processing loop must never fall more than the ring's 8,192 records
// (273 ms at 30 kHz) behind.
//
// BM_BatchCopy: baseline, the memcpy of one batch (what the loop does to hand it over).
// BM_PcaBasis: one basis (covariance and Jacobi sweeps); `inloop_backlog_records` is what
//   540 of them computed in the loop would leave behind in the ring.
// BM_RecalcAll540: the loop's PCA pass over 540 due batches with the computation thread,
//   one pass per record of a 30 kHz source: the largest lag behind the source
//   (`max_backlog_records`, against `ring_records`), the longest pass, and the time until
//   every basis came back.
// BM_RecalcAll540InLoop: the same with the bases computed in the loop, three per pass.
//
//   build/bench/bench_pca_backlog
#include "tavrelserver/core/nspDefaults.h"
#include "tavrelserver/core/nspImage.h"
#include "tavrelserver/core/nspPCA.h"
#include "tavrelserver/core/nspPcaMatrix.h"
#include "tavrelserver/core/nspServer.h"
#include "tavrelserver/core/nspSort.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>

namespace {

constexpr int kBatches = 540;
constexpr double kSampleRate = 30000;
constexpr int kWaves = NSP_PCA_WAVES;

using Clock = std::chrono::steady_clock;

struct Work {
  PcaWaveforms data;
  PcaCovariance covariance;
  PcaVectors vectors;
  PcaValues values;
};

// A spike of three shapes with falling weights and a little noise, at t = 0..1.
float WaveSample(std::mt19937& random, const float weights[3], double t) {
  std::normal_distribution<float> normal(0, 1);
  return float(weights[0] * std::sin(M_PI * t) + weights[1] * std::sin(2 * M_PI * t) +
               weights[2] * std::sin(3 * M_PI * t) + 3 * normal(random));
}
void DrawWeights(std::mt19937& random, float weights[3]) {
  std::normal_distribution<float> normal(0, 1);
  weights[0] = 400 * normal(random);
  weights[1] = 150 * normal(random);
  weights[2] = 60 * normal(random);
}

void FillWaveforms(PcaWaveforms& data, int L, uint32_t seed) {
  std::mt19937 random(seed);
  for (int r = 0; r < kWaves; ++r) {
    float weights[3];
    DrawWeights(random, weights);
    for (int k = 0; k < L; ++k) data[r][k] = WaveSample(random, weights, double(k) / L);
  }
}

void BM_BatchCopy(benchmark::State& state) {
  const int L = int(state.range(0));
  auto from = std::make_unique<Work>();
  auto to = std::make_unique<Work>();
  FillWaveforms(from->data, L, 1);
  for (auto _ : state) {
    for (int r = 0; r < kWaves; ++r) memcpy(to->data[r], from->data[r], size_t(L) * sizeof(float));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kWaves * L * int64_t(sizeof(float)));
}
BENCHMARK(BM_BatchCopy)->Arg(48)->Arg(118)->Unit(benchmark::kMicrosecond);

void BM_PcaBasis(benchmark::State& state) {
  const int L = int(state.range(0));
  auto work = std::make_unique<Work>();
  FillWaveforms(work->data, L, 2);
  int sweeps = 0;
  const auto start = Clock::now();
  for (auto _ : state) {
    sweeps = PcaComputeBasis(work->data, L, kWaves, work->covariance, work->vectors, work->values);
    benchmark::DoNotOptimize(work->vectors);
  }
  const double perBasis = std::chrono::duration<double>(Clock::now() - start).count() / double(state.iterations());
  state.counters["sweeps"] = sweeps;
  state.counters["inloop_backlog_records"] = kBatches * perBasis * kSampleRate;
  state.counters["ring_records"] = NSP_RING_RECORDS;
}
BENCHMARK(BM_PcaBasis)->Arg(48)->Arg(118)->Unit(benchmark::kMillisecond);

// The image with its defaults and the sorter's parameters, spike length L; no socket (the
// reports are counted as not sent).
void PrepareImage(int L) {
  if (!nspmem && init_nspmem() != 0) std::abort();
  init_nspconfig();
  NspPrepareServer();
  InitSortProcFunc();
  nspmem->sysinfo.spikelen = uint32_t(L);
  initPca();
}

// Every lane collects a batch, as after a recalculation request for all of them.
void CollectAll(int L, std::mt19937& random) {
  reSchedulePcaRecalcAll();
  for (int wave = 0; wave < kWaves; ++wave) {
    float weights[3];
    DrawWeights(random, weights);
    for (int k = 0; k < L; ++k) {
      const auto v = int16_t(std::lround(WaveSample(random, weights, double(k) / L)));
      for (int lane = 0; lane < NSP_LANES; ++lane) nspmem->records[k].filtered[lane].spike = v;
    }
    for (int lane = 0; lane < NSP_LANES; ++lane) addToWCM(0, lane);
  }
}

// The loop as the ring paces it: a pass takes the next record, so it waits (spinning, as
// the loop does) while it is ahead of the 30 kHz source and runs on while it is behind.
// The largest lag is the backlog the ring must hold.
class PacedLoop {
 public:
  PacedLoop() : start_(Clock::now()) {}
  // After a pass: its time, then the wait for the next record.
  void PassDone(Clock::time_point passStart) {
    worstPass_ = std::max(worstPass_, Seconds(Clock::now() - passStart));
    ++consumed_;
    for (;;) {
      const double backlog = Seconds(Clock::now() - start_) * kSampleRate - double(consumed_);
      maxBacklog_ = std::max(maxBacklog_, backlog);
      if (backlog >= 0) return;
    }
  }
  void Report(benchmark::State& state, double seconds) const {
    state.counters["max_backlog_records"] = maxBacklog_;
    state.counters["ring_records"] = NSP_RING_RECORDS;
    state.counters["worst_pass_us"] = worstPass_ * 1e6;
    state.counters["all_bases_s"] = seconds;
  }
  double Elapsed() const { return Seconds(Clock::now() - start_); }
  // Time the source does not run (the bench preparing batches).
  void Skip(Clock::duration d) { start_ += d; }

 private:
  static double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }
  Clock::time_point start_;
  uint64_t consumed_ = 0;
  double worstPass_ = 0;
  double maxBacklog_ = 0;
};

// 540 batches: the 272 lanes twice, the second time without 4 of them.
void DueAgain(int L, std::mt19937& random) {
  CollectAll(L, random);
  for (int lane = 0; lane < 2 * NSP_LANES - kBatches; ++lane) reSchedulePcaRecalcChan(lane);
}

// With the computation thread: the loop only hands batches over and takes bases back.
void BM_RecalcAll540(benchmark::State& state) {
  const int L = int(state.range(0));
  PrepareImage(L);
  std::mt19937 random(3);
  for (auto _ : state) {
    CollectAll(L, random);
    PacedLoop loop;
    for (int round = 0; round < 2; ++round) {
      if (round == 1) {  // the second half of the request, with the source held meanwhile
        const auto before = Clock::now();
        DueAgain(L, random);
        loop.Skip(Clock::now() - before);
      }
      while (nspmem->pcaPending != 0 || PcaComputationInFlight()) {
        const auto pass = Clock::now();
        procPCABasisVectors(0);
        loop.PassDone(pass);
      }
    }
    loop.Report(state, loop.Elapsed());
  }
  shutdownPca();
}
BENCHMARK(BM_RecalcAll540)->Arg(48)->Arg(118)->Iterations(1)->Unit(benchmark::kMillisecond);

// Baseline: the same 540 bases computed in the loop, at most three per pass.
void BM_RecalcAll540InLoop(benchmark::State& state) {
  const int L = int(state.range(0));
  auto work = std::make_unique<Work>();
  FillWaveforms(work->data, L, 4);
  for (auto _ : state) {
    PacedLoop loop;
    for (int done = 0; done < kBatches;) {
      const auto pass = Clock::now();
      for (int k = 0; k < 3 && done < kBatches; ++k, ++done)
        PcaComputeBasis(work->data, L, kWaves, work->covariance, work->vectors, work->values);
      loop.PassDone(pass);
    }
    loop.Report(state, loop.Elapsed());
  }
}
BENCHMARK(BM_RecalcAll540InLoop)->Arg(48)->Arg(118)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
