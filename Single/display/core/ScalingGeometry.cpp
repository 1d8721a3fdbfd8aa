/*
 * Maps data values to window rows and samples to columns, and back, through 16.16 factors kept in
 * the structs. SetSize changes only the pixel layout, so UpdateScales or SetRanges must follow it
 * before a row is asked for. The spike scale is separate and is set from the plot width passed in.
 */
#include "Single/display/core/ScalingGeometry.h"

#include <algorithm>

namespace display {

namespace {
// Rows outside the window are kept this far off it, so drawing never meets huge numbers.
constexpr int kRowLimit = 1 << 20;
}  // namespace

void ScalingGeometry::SetSize(int clientWidth, int clientHeight) {
  width = clientWidth;
  height = clientHeight;
  plotWidth = width - 5;
  middle = height / 2;
  halfHeight = height / 2 - 2;
  // Height 101 gives middle 50, halfHeight 48, top 2 and bottom 98, so middle +- halfHeight meets
  // both edge rows.
  bottom = 2 * (height / 2) - 2;
  top = 2;
}

void ScalingGeometry::SetRanges(int data, int physical) {
  dataRange = data == 0 ? 1 : data;
  physicalRange = physical;
  UpdateScales();
}

void ScalingGeometry::UpdateScales() {
  yScale = fixed16::Ratio(halfHeight, dataRange);
  valueScale = fixed16::Ratio(physicalRange, halfHeight);
}

int ScalingGeometry::RowOf(int64_t value) const {
  if (value > dataRange) return top;
  if (value < -int64_t(dataRange)) return bottom;
  return middle - Offset(value);
}

int ScalingGeometry::RowUnclipped(int64_t value) const {
  return int(std::clamp<int64_t>(int64_t(middle) - Offset(value), -kRowLimit, kRowLimit));
}

int32_t ScalingGeometry::DataAt(int row) const {
  if (halfHeight == 0) return 0;
  return fixed16::Saturate((int64_t(middle) - row) * dataRange / halfHeight);
}

int32_t ScalingGeometry::ClampedDataAt(int row) const {
  return std::clamp(DataAt(row), -dataRange, dataRange);
}

void SpikeXScale::SetLength(int samples, int plotWidth) {
  length = std::max(0, samples);
  xScale = fixed16::Ratio(plotWidth, length);
  inverseXScale = fixed16::Ratio(length, plotWidth);
}

void SpikeXScale::Resize(int plotWidth) {
  if (length == 0) return;
  // Dividing by length - 1 puts the last sample at the full plot width: 48 samples over 470 pixels
  // are 10 pixels apart.
  xScale = fixed16::Ratio(plotWidth, length - 1);
  inverseXScale = fixed16::Ratio(length - 1, plotWidth);
}

int SpikeXScale::ClampedSampleAt(int x) const { return std::clamp(SampleAt(x), 0, std::max(0, length - 1)); }

}  // namespace display
