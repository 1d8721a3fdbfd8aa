/*
 * Accumulates a unit's waveforms sample by sample in digital units and converts to analog units
 * only when values are read. AddWaveform feeds the sums; ComputeUnitValues draws the mean, signal,
 * noise and ratio from them without changing them.
 */
#include "Clarimeter/core/UnitWave.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace clarimeter {

void CUnitWave::AddWaveform(const int16_t* samples, uint32_t n) {
  n = std::min(n, kMaxSpikeSamples);
  ++count;
  for (uint32_t i = 0; i < n; ++i) {
    sum[i] += samples[i];
    // With samples 10 and then 20 the means are 10 and 15, so the deviations are 0 and 5 and sqdev
    // becomes 25.
    const double d = samples[i] - sum[i] / count;
    sqdev[i] += d * d;
  }
}

double ScaleToAnalog(double value, const qzSCALING& scaling) {
  if (scaling.anagain == 0 || scaling.digmax == 0) return value;
  return value / scaling.anagain * (double(scaling.anamax) / scaling.digmax);
}

int16_t TruncateToInt16(double value) {
  if (std::isnan(value)) return 0;
  const double t = std::trunc(value);
  // Clamping comes first because converting an out-of-range double to int16_t is undefined.
  return int16_t(std::clamp(t, double(std::numeric_limits<int16_t>::min()), double(std::numeric_limits<int16_t>::max())));
}

void CUnitWave::GetMeanWaveform(int16_t* out, uint32_t n, const qzSCALING& scaling) const {
  n = std::min(n, kMaxSpikeSamples);
  for (uint32_t i = 0; i < n; ++i) {
    if (count == 0) {
      out[i] = 0;
      continue;
    }
    const int16_t m = TruncateToInt16(sum[i] / count);
    out[i] = TruncateToInt16(ScaleToAnalog(m, scaling));
  }
}

double CUnitWave::GetNoise(uint32_t n, const qzSCALING& scaling) const {
  n = std::min(n, kMaxSpikeSamples);
  if (count == 0 || n == 0) return 0;
  double total = 0;
  for (uint32_t i = 0; i < n; ++i) total += sqdev[i];
  return ScaleToAnalog(2.828 * std::sqrt(total / count / n), scaling);
}

UnitValues ComputeUnitValues(const CUnitWave& wave, uint32_t spikeLength, const qzSCALING& scaling) {
  UnitValues values;
  wave.GetMeanWaveform(values.mean.data(), spikeLength, scaling);
  const auto [low, high] = std::minmax_element(values.mean.begin(), values.mean.end());
  // The difference is taken in int, since it can reach 65535, and is capped at 32767.
  values.signal = int16_t(std::min<int>(int(*high) - int(*low), std::numeric_limits<int16_t>::max()));
  values.noise = wave.GetNoise(spikeLength, scaling);
  values.snr = values.noise != 0 ? values.signal / values.noise : 0;
  return values;
}

uint32_t SamplesToAdd(uint32_t spikeLength, uint16_t dlen) {
  const uint32_t payload = uint32_t(dlen) * 4;
  // The comparison keeps the unsigned subtraction from wrapping; a dlen of 28 gives 112 bytes, so
  // (112 - 16) / 2 = 48 samples.
  const uint32_t held = payload > 16 ? (payload - 16) / 2 : 0;
  return std::min({spikeLength, kMaxSpikeSamples, held});
}

}  // namespace clarimeter
