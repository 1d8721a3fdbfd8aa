// The emulator's spike extraction: the cost of one 30 kHz sample of detection and output
// over 272 lanes, every lane manually triggered with a spike every 600 samples (50 spikes
// a second on each lane, 13,600 spike packets a second), unsorted and sorted by hoops; and
// sorted by hoops with half the lanes triggered automatically and 17 four-lane n-trodes.
// Baseline: a plain loop that compares each lane's spike value with its threshold and
// copies a 48-sample waveform for each crossing, over the same records.

#include "tavrelserver/core/nspAinpInternal.h"
#include "tavrelserver/core/nspDefaults.h"
#include "tavrelserver/core/nspImage.h"
#include "tavrelserver/core/nspMultiRates.h"
#include "tavrelserver/core/nspSpikeProc.h"
#include "tavrelserver/core/nspTransport.h"
#include "tavrelserver/host/playback/playbackState.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t kPeriod = 600;

// The image with its default configuration; every lane's spike values hold a trough of
// -400 every 600 records at the lane's own offset; no start hold.
void PrepareImage(bool hoops) {
  static bool allocated = false;
  if (!allocated && init_nspmem() != 0) std::abort();
  allocated = true;
  g_playback.noNsx = false;
  NspAinpColdStart();
  init_nspconfig();
  for (uint32_t k = 0; k < NSP_RING_RECORDS; ++k)
    for (int lane = 0; lane < NSP_LANES; ++lane) {
      const uint32_t into = (k + 7 * uint32_t(lane)) % kPeriod;
      const double value = into < 30 ? -400.0 * std::sin(M_PI * into / 30.0) : 0.0;
      nspmem->records[k].filtered[lane].spike = int16_t(std::lround(value));
    }
  for (int lane = 0; lane < NSP_LANES; ++lane) {
    qzPKT_CHANINFO& chan = nspmem->chan[lane];
    chan.spkopts = qzSPKOPT_EXTRACT | (hoops ? qzSPKOPT_SORT_HOOPS : 0);
    chan.spkthrlevel = -255;
    for (int unit = 0; unit < 5; ++unit) {
      chan.unitmapping[unit].valid = hoops;
      chan.spkhoops[unit][0] = qzHOOP{1, int16_t(20 + unit), -32768, int16_t(-100 * unit)};
    }
    g_mr.trigger[lane].hold = 0;
  }
}

// Half the lanes triggered automatically on the envelope of a high band that carries the same
// spikes (no start hold), and 17 n-trodes of four manual lanes each.
void PrepareAutomaticAndNTrodes() {
  PrepareImage(true);
  for (uint32_t row = 0; row < NSP_SPLIT_ROWS; ++row)
    for (int lane = 0; lane < NSP_LANES; ++lane)
      g_vfSplitRate2High[row][lane] = 0.8f * nspmem->records[2 * row].filtered[lane].spike;
  for (int lane = NSP_LANES / 2; lane < NSP_LANES; ++lane) nspmem->chan[lane].spkopts |= qzSPKOPT_AUTOTHRESHOLD;
  for (int lane = 0; lane < 68; ++lane) {
    const uint32_t ntrode = uint32_t(lane / 4 + 1);
    nspmem->chan[lane].spkgroup = ntrode;
    updateChanNtrode(lane, ntrode);
  }
}

void SetRealTimeCounters(benchmark::State& state) {
  // Per iteration (one sample of 272 lanes), 272 / 30000 channel-seconds of real time.
  state.counters["channels_per_core"] =
      benchmark::Counter(NSP_LANES / 30000.0, benchmark::Counter::kIsIterationInvariantRate);
}

void RunExtraction(benchmark::State& state) {
  uint32_t index = 0;
  uint64_t clock = 0;
  for (auto _ : state) {
    FindSpikes(index);
    nspmem->clock = clock;
    proc_spikepkts(clock, index - NspDetectionLag(48) - 1 - NspOutputLag(48));
    g_PktQueueLen = 0;  // no socket: the packets are counted, never sent
    index = (index + 1) & NSP_RING_MASK;
    ++clock;
  }
  benchmark::DoNotOptimize(g_PktRecentCount);
  SetRealTimeCounters(state);
}

void BM_ExtractionUnsorted(benchmark::State& state) {
  PrepareImage(false);
  RunExtraction(state);
}
BENCHMARK(BM_ExtractionUnsorted);

void BM_ExtractionSortedByHoops(benchmark::State& state) {
  PrepareImage(true);
  RunExtraction(state);
}
BENCHMARK(BM_ExtractionSortedByHoops);

void BM_ExtractionAutomaticAndNTrodes(benchmark::State& state) {
  PrepareAutomaticAndNTrodes();
  RunExtraction(state);
}
BENCHMARK(BM_ExtractionAutomaticAndNTrodes);

// The baseline: a threshold test per lane and sample, and a waveform copy per crossing.
void BM_PlainThresholdAndCopy(benchmark::State& state) {
  PrepareImage(false);
  bool below[NSP_LANES] = {};
  int16_t wave[128];
  uint32_t index = 0;
  uint64_t copies = 0;
  for (auto _ : state) {
    const NspSampleRecord& record = nspmem->records[index];
    for (int lane = 0; lane < NSP_LANES; ++lane) {
      const bool now = record.filtered[lane].spike < -255;
      if (now && !below[lane]) {
        for (uint32_t k = 0; k < 48; ++k) wave[k] = nspmem->records[(index + k) & NSP_RING_MASK].filtered[lane].spike;
        benchmark::DoNotOptimize(wave);
        ++copies;
      }
      below[lane] = now;
    }
    index = (index + 1) & NSP_RING_MASK;
  }
  benchmark::DoNotOptimize(copies);
  SetRealTimeCounters(state);
}
BENCHMARK(BM_PlainThresholdAndCopy);

}  // namespace
