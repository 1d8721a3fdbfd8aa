/*
 * Reduces a list of ratios to four figures and their total.
 */
#include "Clarimeter/core/SnrStatistics.h"

#include <algorithm>

namespace clarimeter {

SnrStatistics ComputeStatistics(std::vector<double> ratios) {
  SnrStatistics stats;
  for (double r : ratios) stats.total += r;
  ratios.erase(std::remove(ratios.begin(), ratios.end(), 0.0), ratios.end());
  if (ratios.empty()) return stats;
  std::sort(ratios.begin(), ratios.end());
  stats.lowest = ratios.front();
  stats.highest = ratios.back();
  // The zeros removed added nothing to the total, so 0, 2 and 4 average 6 / 2 = 3.
  stats.average = stats.total / double(ratios.size());
  stats.median = ratios[ratios.size() / 2];
  return stats;
}

}  // namespace clarimeter
