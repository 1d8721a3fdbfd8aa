#pragma once
// What the histogram cell of a unit's row shows: n bins across the cell, a light grey
// line at the left of each bin over the whole height, and a red bar per filled bin whose
// height is its count against the largest count (at least 1 pixel for a count that is
// not 0). An empty histogram shows nothing but the cell's background.

#include <cstdint>
#include <vector>

namespace modulation {

struct BinBar {
  int left, top, width, height;
  bool operator==(const BinBar&) const = default;
};

struct HistogramShapes {
  std::vector<int> lines;  // x of each bin's grey line, from the cell's top to its bottom
  std::vector<BinBar> bars;
};

// The cell (left, top)-(right, bottom); the first `bins` of `counters`.
HistogramShapes HistogramCell(int left, int top, int right, int bottom, const uint32_t* counters, uint32_t bins);

}  // namespace modulation
