#pragma once
// The highest, lowest, average and median signal-to-noise ratio over the listed units.
// Units whose ratio is 0 (no noise yet: fewer than two waveforms) take no part; the
// median is the value at index k / 2 of the k ratios in ascending order (the upper of
// the two middle values when k is even).

#include <vector>

namespace clarimeter {

struct SnrStatistics {
  double lowest = 0;
  double highest = 0;
  double average = 0;
  double median = 0;
  double total = 0;
};

SnrStatistics ComputeStatistics(std::vector<double> ratios);

}  // namespace clarimeter
