// One 65,536-point power spectrum of the oscilloscope's frequency mode (a 32,768-point
// complex transform and a split, work arrays allocated per call as the view does), beside
// FFTW's real transform of the same size with its power values (the floor).
#include "Oscilloscope/engine/Spectrum.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <vector>

namespace {

std::vector<double> Signal() {
  std::vector<double> in(scope::kSpectrumPoints);
  for (size_t i = 0; i < in.size(); ++i) in[i] = 100.0 * std::sin(0.01 * double(i)) + double(i % 7);
  return in;
}

void BM_PowerSpectrum(benchmark::State& state) {
  const std::vector<double> in = Signal();
  std::vector<double> out(scope::kPowerBins);
  for (auto _ : state) {
    scope::PowerSpectrum(in.data(), out.data());
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_PowerSpectrum)->Unit(benchmark::kMicrosecond);

void BM_FftwRealPower(benchmark::State& state) {
  const std::vector<double> signal = Signal();
  double* in = fftw_alloc_real(scope::kSpectrumPoints);
  fftw_complex* spectrum = fftw_alloc_complex(scope::kSpectrumPoints / 2 + 1);
  fftw_plan plan = fftw_plan_dft_r2c_1d(scope::kSpectrumPoints, in, spectrum, FFTW_ESTIMATE);
  std::vector<double> out(scope::kPowerBins + 1);
  for (auto _ : state) {
    std::copy(signal.begin(), signal.end(), in);
    fftw_execute(plan);
    for (int k = 0; k <= scope::kPowerBins; ++k)
      out[size_t(k)] = spectrum[k][0] * spectrum[k][0] + spectrum[k][1] * spectrum[k][1];
    benchmark::DoNotOptimize(out.data());
  }
  fftw_destroy_plan(plan);
  fftw_free(spectrum);
  fftw_free(in);
}
BENCHMARK(BM_FftwRealPower)->Unit(benchmark::kMicrosecond);

// The whole snapshot of one trace: window, transform and decibels.
void BM_TraceSpectrum(benchmark::State& state) {
  std::vector<double> in = Signal();
  in.resize(scope::kPowerBins);
  std::vector<int32_t> db(scope::kSpectrumBins);
  for (auto _ : state) {
    scope::TraceSpectrum(in, db.data());
    benchmark::DoNotOptimize(db.data());
  }
}
BENCHMARK(BM_TraceSpectrum)->Unit(benchmark::kMicrosecond);

}  // namespace
