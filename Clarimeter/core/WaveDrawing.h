#pragma once
// The points of a unit's mean waveform drawn in its list cell: the spike length's points
// spread over the cell's width, each value scaled by the channel's spike display range
// (in analog units) to half the cell's height and kept inside the cell.

#include "Clarimeter/core/UnitWave.h"

#include <cstdint>
#include <vector>

namespace clarimeter {

struct WavePoint {
  int x, y;
  bool operator==(const WavePoint&) const = default;
};

// The display range in analog units: spkdispmax x anamax / digmax, multiplied first, in
// 64 bits; 0 when the scaling has no digital range.
int64_t WaveScale(int32_t spikeDisplayMax, const qzSCALING& scaling);

// The polyline in a cell of (left, top)-(right, bottom); nothing for fewer than 2
// points. A scale of 0 or less draws the line flat at mid-height.
std::vector<WavePoint> WavePoints(int left, int top, int right, int bottom, const MeanWave& mean, uint32_t spikeLength,
                                  int64_t scale);

}  // namespace clarimeter
