#pragma once
// The data-to-pixel arithmetic every display window of the library shares: the rows of a
// window, its vertical scale (pixels per data unit) and value scale (physical units per
// pixel), and the horizontal scale of a spike waveform. Scales are 16.16 fixed point.
// Every division is guarded: a data range of 0 counts as 1, and a window too small to
// have a plot area is not drawable.

#include "platform/ui/FixedPoint.h"

#include <cstdint>

namespace display {

struct ScalingGeometry {
  ScalingGeometry() { UpdateScales(); }

  // The client size in pixels and the rows and widths that follow from it.
  void SetSize(int clientWidth, int clientHeight);
  // The data value that maps to the half height and the physical value it stands for.
  void SetRanges(int data, int physical);
  void UpdateScales();

  // Whether the window has a plot area at all.
  bool Drawable() const { return plotWidth >= 1 && halfHeight >= 1; }
  // Pixels from the middle for a data value.
  int32_t Offset(int64_t value) const { return fixed16::Apply(value, yScale); }
  // The row of a data value: beyond +-data range on the top or bottom row.
  int RowOf(int64_t value) const;
  // The row of a data value without the clip (kept within a few screens of the window).
  int RowUnclipped(int64_t value) const;
  // The physical value at a row.
  int32_t ValueAt(int row) const { return fixed16::Apply(int64_t(middle) - row, valueScale); }
  // The data value at a row; 0 while the window has no half height.
  int32_t DataAt(int row) const;
  // The same held to +-data range: a pointer dragged beyond the window asks no more.
  int32_t ClampedDataAt(int row) const;

  int width = 0;
  int height = 0;
  int plotWidth = 1;
  int halfHeight = 1;
  int middle = 0;
  int bottom = 0;
  int top = 2;
  int32_t dataRange = 1;
  int32_t physicalRange = 1;
  int32_t yScale = 0;
  int32_t valueScale = 0;
};

// The horizontal scale of a spike of `length` samples over the plot width.
struct SpikeXScale {
  // After a new spike length: pixels per sample = plot width / length.
  void SetLength(int samples, int plotWidth);
  // After a size change: pixels per sample = plot width / (length - 1).
  void Resize(int plotWidth);
  // Whether a spike of this length can be drawn (two samples at least).
  bool Drawable() const { return length >= 2; }
  // The x of sample i.
  int X(int i) const { return fixed16::Apply(i, xScale) + 3; }
  // The sample under a pointer column.
  int SampleAt(int x) const { return fixed16::Saturate(((int64_t(x) - 2) * inverseXScale + 32767) >> 16); }
  // The sample under a pointer column, kept within the spike.
  int ClampedSampleAt(int x) const;
  // The time under a pointer column in milliseconds.
  double TimeMsAt(int x) const { return inverseXScale * (x - 1.5) * 5.08626e-7; }

  int length = 0;
  int32_t xScale = 0;
  int32_t inverseXScale = 0;
};

}  // namespace display
