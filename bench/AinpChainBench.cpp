// The emulator's analog-input chain: the cost of one 30 kHz sample over its 272 lanes, and
// the channels one core filters in real time at that rate ("channels_per_core"), with the
// default configuration and with every feature on. Baseline: a plain scalar loop running
// the same two cascades of two biquads per lane over the same records.

#include "tavrelserver/core/nspAinpInternal.h"
#include "tavrelserver/core/nspDefaults.h"
#include "tavrelserver/core/nspImage.h"

#include <benchmark/benchmark.h>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include <cmath>
#include <cstdio>

namespace {

constexpr double kSampleRate = 30000.0;

// The image with its default configuration, the ring full of samples of every kind of
// content (offset, line noise, a slow sine, spikes), denormals flushed as the program runs.
void PrepareImage() {
  static bool ready = false;
  if (ready) return;
#if defined(__SSE__)
  _mm_setcsr(_mm_getcsr() | 0x8000);
#endif
  if (init_nspmem() != 0) std::abort();
  NspAinpColdStart();
  init_nspconfig();
  for (uint32_t k = 0; k < NSP_RING_RECORDS; ++k) {
    NspSampleRecord& record = nspmem->records[k];
    for (int lane = 0; lane < NSP_FE_LANES; ++lane) {
      const double t = k / kSampleRate;
      const double value = 300.0 * (lane % 9) + 400.0 * std::sin(2 * M_PI * 60 * t + lane) +
                           200.0 * std::sin(2 * M_PI * 7 * t) + ((k + 37 * lane) % 600 < 10 ? -900.0 : 0.0);
      record.frontEnd[lane / 32].chan[lane % 32] = uint16_t(32768 - int(std::lround(value)));
    }
    for (int k2 = 0; k2 < NSP_AINP_CHANS; ++k2) record.ainp[k2] = uint16_t(32768 - 100 * k2);
  }
  ready = true;
}

// Every lane with DC removal, the band pass as continuous filter, a spike filter, soft line
// noise cancellation, half of them referenced before the continuous filter, and the
// adaptive canceller before it.
void EveryFeature() {
  for (int lane = 0; lane < NSP_LANES; ++lane) {
    qzPKT_CHANINFO& chan = nspmem->chan[lane];
    chan.ainpopts = qzAINPOPT_AC_COUPLING | 2 | (lane % 2 ? qzAINPOPT_REFELEC_CONT : 0);
    chan.refelecchan = 1;
    SetAinpSmpFilter(lane, 9);
    SetAinpSpkFilter(lane, 12);
    SetAinpLncProc(lane, 2, 10000);
    SetAinpOffsetProc(lane, true);
  }
  nspmem->adapt.mode = 1;
  nspmem->adapt.learningRate = 1e-10f;
}

void DefaultConfiguration() {
  NspAinpColdStart();
  init_nspconfig();
}

void SetRealTimeCounters(benchmark::State& state) {
  // Per iteration (one sample of 272 lanes), 272 / 30000 channel-seconds of real time.
  state.counters["channels_per_core"] =
      benchmark::Counter(NSP_LANES / kSampleRate, benchmark::Counter::kIsIterationInvariantRate);
}

void RunChain(benchmark::State& state) {
  uint32_t index = 0;
  for (auto _ : state) {
    ProcessAinpSignals(&nspmem->records[index], nspmem->lncHard[index % 501], index);
    index = (index + 1) & NSP_RING_MASK;
  }
  benchmark::DoNotOptimize(nspmem->records[0].filtered[0]);
  SetRealTimeCounters(state);
}

void BM_ChainDefaultConfiguration(benchmark::State& state) {
  PrepareImage();
  DefaultConfiguration();
  RunChain(state);
}
BENCHMARK(BM_ChainDefaultConfiguration);

void BM_ChainEveryFeature(benchmark::State& state) {
  PrepareImage();
  DefaultConfiguration();
  EveryFeature();
  RunChain(state);
}
BENCHMARK(BM_ChainEveryFeature);

// The baseline: conversion and two cascades of two direct-form-II biquads per lane, one
// lane after another in single precision, the outputs rounded into the record.
struct Biquads {
  float c[2][9];
  float state[2][4];
};
Biquads m_plain[NSP_LANES];

float PlainCascade(const float* c, float* s, float x) {
  const float w = x - c[0] * s[0] - c[1] * s[1];
  const float y1 = s[1] * c[3] + w + c[2] * s[0];
  s[1] = s[0];
  s[0] = w;
  const float u = y1 - c[4] * s[2] - c[5] * s[3];
  const float y = (c[7] * s[3] + u + c[6] * s[2]) * c[8];
  s[3] = s[2];
  s[2] = u;
  return y;
}

void BM_PlainBiquadLoop(benchmark::State& state) {
  PrepareImage();
  for (Biquads& b : m_plain) {
    for (int k = 0; k < 9; ++k) b.c[0][k] = nspmem->filterCoefs[8][k];
    for (int k = 0; k < 9; ++k) b.c[1][k] = nspmem->filterCoefs[11][k];
    for (auto& s : b.state)
      for (float& v : s) v = 0;
  }
  uint32_t index = 0;
  for (auto _ : state) {
    NspSampleRecord& record = nspmem->records[index];
    for (int lane = 0; lane < NSP_LANES; ++lane) {
      const float x = 32768.0f - float(NspRawWord(record, lane));
      Biquads& b = m_plain[lane];
      record.filtered[lane].cont = int16_t(std::lrint(PlainCascade(b.c[0], b.state[0], x)));
      record.filtered[lane].spike = int16_t(std::lrint(PlainCascade(b.c[1], b.state[1], x)));
    }
    index = (index + 1) & NSP_RING_MASK;
  }
  benchmark::DoNotOptimize(nspmem->records[0].filtered[0]);
  SetRealTimeCounters(state);
}
BENCHMARK(BM_PlainBiquadLoop);

}  // namespace
