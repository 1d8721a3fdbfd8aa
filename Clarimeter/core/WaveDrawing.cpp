/*
 * Turns a mean waveform into pixel points. WaveScale's result is the divisor WavePoints takes, so
 * a scaling without a digital range ends up as a flat line.
 */
#include "Clarimeter/core/WaveDrawing.h"

#include <algorithm>

namespace clarimeter {

int64_t WaveScale(int32_t spikeDisplayMax, const qzSCALING& scaling) {
  if (scaling.digmax == 0) return 0;
  return int64_t(spikeDisplayMax) * scaling.anamax / scaling.digmax;
}

std::vector<WavePoint> WavePoints(int left, int top, int right, int bottom, const MeanWave& mean, uint32_t spikeLength,
                                  int64_t scale) {
  std::vector<WavePoint> points;
  const int64_t c = std::min(spikeLength, kMaxSpikeSamples);
  if (c < 2) return points;
  const int64_t height = int64_t(bottom) - top;
  const int64_t b = height / 2;
  for (int64_t k = 0; k < c; ++k) {
    const int64_t x = left + k * (int64_t(right) - left) / (c - 1);
    // Dividing by -2 draws positive values upward, since y grows downward; the clamp limits the
    // offset to half the height.
    const int64_t offset = scale > 0 ? std::clamp(int64_t(mean[size_t(k)]) * height / scale / -2, -b, b) : 0;
    points.push_back({int(x), int(top + b + offset)});
  }
  return points;
}

}  // namespace clarimeter
