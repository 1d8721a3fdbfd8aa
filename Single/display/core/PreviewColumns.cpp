/*
 * Turns a preview's unit flags and its low and high samples into colour entries and bars of pixel
 * rows, and keeps the latest previews in a ring. The bar functions scale a value by h / range
 * around the middle row, with rows growing downwards, so the high value sets the top. The ring is
 * the only state.
 */
#include "Single/display/core/PreviewColumns.h"

#include <algorithm>
#include <cmath>

namespace display {

namespace {

// 0 stands for none of units 1 to 5, which lets StripColourEntry test the result as false.
int HighestUnit(uint32_t unitFlags) {
  for (int unit = 5; unit >= 1; --unit)
    if ((unitFlags >> unit) & 1u) return unit;
  return 0;
}

int Safe(int range) { return range == 0 ? 1 : range; }

}  // namespace

int StripColourEntry(uint32_t unitFlags) {
  if (const int unit = HighestUnit(unitFlags)) return kColourUnclassified + unit;
  return (unitFlags & 1u) ? kColourUnclassified : kColourContinuous;
}

int ClassMarkEntry(uint32_t unitFlags) {
  if ((unitFlags & 0x7FFFFFFFu) == 0) return -1;
  return kColourUnclassified + HighestUnit(unitFlags);
}

ColumnBar Mode0Bar(int low, int high, int mode0Range, int mode1Range, int middle, int h) {
  const int r = Safe(mode0Range);
  const int r1 = Safe(mode1Range);
  ColumnBar bar;
  bar.saturated = low <= int(std::trunc(-0.99 * r1)) || high >= int(std::trunc(0.99 * r1));
  if (low >= r) return ColumnBar{middle - h, 1, bar.saturated};
  if (high <= -r) return ColumnBar{middle + h, 1, bar.saturated};
  // The product is 64-bit so that it cannot overflow. With h 20, r 100, low -50 and high 25 the
  // pixels are -10 and 5: top is middle - 5, height 16.
  const int lowPixels = low > -r ? int(int64_t(h) * low / r) : -h;
  const int highPixels = high < r ? int(int64_t(h) * high / r) : h;
  bar.top = middle - highPixels;
  bar.height = highPixels - lowPixels + 1;
  return bar;
}

ColumnBar Mode1Bar(int low, int high, int mode1Range, int middle, int h) {
  const int r = Safe(mode1Range);
  ColumnBar bar;
  bar.saturated = low <= -r || high >= r;
  const int lowPixels = int(int64_t(low) * h / r);
  const int highPixels = std::min<int>(h, int(int64_t(high) * h / r));
  bar.top = middle - highPixels;
  bar.height = highPixels - std::max(lowPixels, -h) + 1;
  return bar;
}

int TracePointCount(uint32_t clock, uint32_t lineFrequency) {
  if (lineFrequency == 0) return 0;
  return int(std::min<uint32_t>(300, clock / lineFrequency / 2));
}

void PreviewRings::Add(const Entry& entry) {
  entries[size_t(index)] = entry;
  index = (index + 1) % kSize;
  count = std::min(count + 1, kSize);
}

}  // namespace display
