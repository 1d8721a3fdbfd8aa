#pragma once
// The signal-to-noise statistics of one unit of one channel: the per-sample sum of its
// spike waveforms and the running sum of squared deviations from their mean, and from
// them the mean waveform, the noise and the values a list row shows.
//
// The deviation of a sample is taken from the mean that already includes it, and the
// sum of squares is divided by the count: the measure the reports have always used.

#include "instlib/qzChanRecord.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace clarimeter {

constexpr uint32_t kMaxSpikeSamples = 128;
using MeanWave = std::array<int16_t, kMaxSpikeSamples>;

class CUnitWave {
 public:
  CUnitWave(uint16_t channel, uint8_t unit) : channel(channel), unit(unit) {}

  // Adds one waveform of n samples (n at most 128; the caller bounds it by the spike
  // length and by what the packet holds).
  void AddWaveform(const int16_t* samples, uint32_t n);
  // The mean waveform of the first n samples in the channel's analog units; the other
  // entries of `out` are left as they are.
  void GetMeanWaveform(int16_t* out, uint32_t n, const qzSCALING& scaling) const;
  // 2.828 x the RMS deviation over the first n samples, in the channel's analog units;
  // 0 without waveforms or samples.
  double GetNoise(uint32_t n, const qzSCALING& scaling) const;

  int16_t signal = 0;  // the last peak-to-peak value shown
  double snr = 0;      // the last ratio shown
  uint16_t channel;    // system-wide, 1-based
  uint8_t unit;        // 0 unclassified, 1..5 sorted
  uint32_t count = 0;
  double sum[kMaxSpikeSamples] = {};
  double sqdev[kMaxSpikeSamples] = {};
};

// A digital value in the channel's analog units: value / anagain x (anamax / digmax);
// the value itself when the scaling has no gain or digital range.
double ScaleToAnalog(double value, const qzSCALING& scaling);

// A double truncated toward zero into 16 bits, saturating (NaN gives 0).
int16_t TruncateToInt16(double value);

// What a list row shows of a unit: the mean waveform (zeros past the spike length), its
// peak-to-peak signal over all 128 entries (saturated to 16 bits), the noise, and the
// ratio (0 when the noise is 0).
struct UnitValues {
  MeanWave mean{};
  int16_t signal = 0;
  double noise = 0;
  double snr = 0;
};
UnitValues ComputeUnitValues(const CUnitWave& wave, uint32_t spikeLength, const qzSCALING& scaling);

// How many samples of a spike packet are added: the spike length, at most 128, and no
// more than the packet's payload holds after its 16 leading bytes.
uint32_t SamplesToAdd(uint32_t spikeLength, uint16_t dlen);

}  // namespace clarimeter
