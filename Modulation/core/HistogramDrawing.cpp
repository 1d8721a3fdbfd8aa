/*
 * Works out the lines and bars of one histogram cell as plain numbers, leaving the painting to the
 * caller.
 */
#include "Modulation/core/HistogramDrawing.h"

#include <algorithm>

namespace modulation {

HistogramShapes HistogramCell(int left, int top, int right, int bottom, const uint32_t* counters, uint32_t bins) {
  HistogramShapes shapes;
  if (bins == 0 || !counters) return shapes;
  const uint32_t largest = *std::max_element(counters, counters + bins);
  if (largest == 0) return shapes;
  const int64_t width = right - left;
  std::vector<int> x(bins + 1);
  for (uint32_t i = 0; i < bins; ++i) x[i] = int(left + int64_t(i) * width / bins);
  // The last bin ends by whole-pixel width: 3 bins over 100 give 0, 33, 66 and 99.
  x[bins] = int(x[bins - 1] + width / bins);
  const int64_t room = std::max(0, bottom - top - 2);
  for (uint32_t j = 0; j < bins; ++j) {
    shapes.lines.push_back(x[j]);
    int height = int(int64_t(counters[j]) * room / largest);
    // A count of 4 against 1000 in 18 pixels rounds to 0 and is raised to 1.
    if (height == 0 && counters[j] != 0) height = 1;
    if (height > 0) shapes.bars.push_back({x[j] + 1, bottom - height - 2, x[j + 1] - x[j], height});
  }
  return shapes;
}

}  // namespace modulation
