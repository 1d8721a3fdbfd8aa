// Projection histograms and the two questions the split and combine decisions ask of
// them: how Gaussian is it, and how many separate peaks does it have.

#include "tavrelserver/core/nspSortHist.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>
#include <vector>

// Turns two-dimensional points into a histogram along a direction and judges its shape.
// ConstructProjectHist projects the points into a scratch array, derives a linear mapping from
// projection to bin and counts. The counts then go to ComputeGaussianHistCorr, which compares them
// with the template below, or to DetermineHistPeakCount, which walks them for peaks.
// ConstructGaussianHist must have filled the template before the first comparison, and the counts
// live in shared scratch that the next histogram overwrites.
float normalized_gauss_hist[SORT_GAUSS_BINS];

namespace {

constexpr int kMinHistogramPoints = 10;

// Scratch kept between calls; it only grows.
std::vector<float> work_area;
// ConstructProjectHist returns a pointer into this vector, so growing or refilling it ends the
// life of the earlier result.
std::vector<uint32_t> hist;

bool GrowScratch(int points, int bins) {
  try {
    if (work_area.size() < size_t(points)) work_area.resize(size_t(points));
    if (hist.size() < size_t(bins)) hist.resize(size_t(bins));
    return true;
  } catch (const std::bad_alloc&) {
    // Both arrays are given up together, so the next call starts from empty vectors and tries the
    // allocation again.
    work_area = {};
    hist = {};
    return false;
  }
}

int ProjectPoints(const float direction[2], const SortPoint* points, int count, float* out) {
  if (!points || count <= 0) return 0;
  for (int i = 0; i < count; ++i) out[i] = points[i].x * direction[0] + points[i].y * direction[1];
  return count;
}

// bin = projection x scale + offset over the range the selection leaves in slots 2 and N-3.
void RangeOfExtremes(float* values, int count, int bins, float* scale, float* offset) {
  SortSelectExtremes(values, count);
  // Two values at each end stay outside the range, so a few outliers cannot squeeze the rest into
  // a handful of bins. With 20 bins, low -10 and high 30 the scale is 0.5 and the offset 5: -10
  // maps to bin 0 and 30 to 20, just past the last bin.
  const float low = values[2];
  const float high = values[count - 3];
  *scale = float(bins) / (high - low);
  *offset = float(bins) / 2 - (low + high) / 2 * *scale;
}

// bin = projection x scale + offset over spread standard deviations around the mean.
void RangeOfSpread(const float* values, int count, int bins, float spread, float* scale, float* offset) {
  float sum = 0;
  float sumSquares = 0;
  for (int i = 0; i < count; ++i) {
    sum += values[i];
    sumSquares += values[i] * values[i];
  }
  const float mean = sum / float(count);
  // The caller's minimum of 10 points keeps the divisor above zero. With 41 bins, spread 12, mean
  // 0 and deviation 1 the offset is 20.5, so the mean falls in the middle of bin 20, as in the
  // template.
  const float variance = (sumSquares - sum * mean) / float(count - 1);
  *scale = float(bins) / (spread * std::sqrt(variance));
  *offset = float(bins) / 2 - mean * *scale;
}

}  // namespace

void ConstructGaussianHist() {
  constexpr double kWidth = 12.0 / SORT_GAUSS_BINS;
  float sumSquares = 0;
  for (int i = 0; i < SORT_GAUSS_BINS; ++i) {
    // Bin 0 starts at -20.5 x 12 / 41 = -6 and bin 20 straddles the mean.
    const float a = float((i - 20.5) * kWidth);
    const float b = float(a + kWidth);
    // This difference is twice the probability of the bin; the factor 2 disappears when the
    // template is scaled to unit norm.
    const float value = float(std::erf(b / M_SQRT2) - std::erf(a / M_SQRT2));
    normalized_gauss_hist[i] = value;
    sumSquares += value * value;
  }
  const float factor = float(1.0 / std::sqrt(double(sumSquares)));
  for (float& value : normalized_gauss_hist) value *= factor;
}

void SortSelectExtremes(float* values, int count) {
  // Front and back slots alternate, so an even s is a front slot. With fewer than 6 values the
  // slots would overlap.
  const int slots[6] = {0, count - 1, 1, count - 2, 2, count - 3};
  for (int i = 0; i < count; ++i) {
    const float v = values[i];
    for (int s = 0; s < 6; ++s) {
      const bool front = s % 2 == 0;
      const float held = values[slots[s]];
      if (front ? v < held : v > held) {
        // Each element is swapped at most once. The value it displaces lands at i and is not tried
        // against the remaining slots.
        std::swap(values[i], values[slots[s]]);
        break;
      }
    }
  }
}

const uint32_t* ConstructProjectHist(int bins, float spread, const float direction[2], const SortPoint* points1,
                                     int count1, const SortPoint* points2, int count2, float* scale, float* offset) {
  // A null pointer or a negative count is treated as an empty set, so one batch can be passed
  // alone.
  const int n1 = points1 && count1 > 0 ? count1 : 0;
  const int n2 = points2 && count2 > 0 ? count2 : 0;
  const int count = n1 + n2;
  if (count < kMinHistogramPoints || bins < 1) return nullptr;
  if (!GrowScratch(count, bins)) return nullptr;
  float* values = work_area.data();
  ProjectPoints(direction, points1, n1, values);
  ProjectPoints(direction, points2, n2, values + n1);

  float s = 0;
  float o = 0;
  if (spread == 0) RangeOfExtremes(values, count, bins, &s, &o);
  else RangeOfSpread(values, count, bins, spread, &s, &o);
  // Callers use these to turn a bin back into a projection, as (bin - offset) / scale.
  if (scale) *scale = s;
  if (offset) *offset = o;

  uint32_t* counts = hist.data();
  std::fill(counts, counts + bins, 0u);
  for (int i = 0; i < count; ++i) {
    // Compared as a float first: equal projections make the scale infinite and the bin
    // not a number, which must never become an index.
    const float bin = values[i] * s + o;
    // The cast cuts towards zero, so values up to one bin below the range are counted in bin 0.
    // Values further out are left uncounted.
    if (bin > -1.0f && bin < float(bins)) ++counts[int(bin)];
  }
  return counts;
}

float ComputeGaussianHistCorr(const uint32_t* histogram) {
  if (!histogram) return 0;
  float sumSquares = 0;
  for (int i = 0; i < SORT_GAUSS_BINS; ++i) sumSquares += float(histogram[i] * histogram[i]);
  const float norm = std::sqrt(sumSquares);
  // Reached when no value fell inside the bins; the division below would give NaN.
  if (norm == 0) return 0;
  float dot = 0;
  for (int i = 0; i < SORT_GAUSS_BINS; ++i) dot += float(histogram[i]) * normalized_gauss_hist[i];
  return dot / norm;
}

namespace {

// The mean of up to three bins in front of bin i.
float RecentMean(const uint32_t* h, int i) {
  if (i == 0) return 0;
  if (i == 1) return float(h[0]);
  if (i == 2) return float((double(h[0]) + double(h[1])) / 2);
  return (float(h[i - 3]) + float(h[i - 2]) + float(h[i - 1])) / 3;
}

}  // namespace

// The walk alternates between looking for a rise out of a valley and following a peak until it has
// dropped far enough. Take 0 10 30 10 2 12 34 2 with total 100 and shares 0.5, 0.5 and 0.016. The
// peak of 30 ends at bin 3, since 20 exceeds the drop of 15. The valley moves to bin 4, and at bin
// 5 the rise of 10 exceeds half the recent mean of 14. The result is 2 peaks with the valley at
// bin 4.
int DetermineHistPeakCount(int bins, int32_t total, const uint32_t* histogram, float valleyShare,
                           float closePeakShare, float minPeakShare, float* valleyBin) {
  if (bins < 1 || !histogram) return 1;
  const float minHeight = minPeakShare * float(total);
  bool searching = true;
  float valley = 0;
  int valleyStart = 0;
  int valleyEnd = 0;
  bool flatBottom = true;
  float rise = 0;
  float peak = 0;
  float drop = 0;
  float previousPeak = 0;
  float bestPair = 0;
  int extraPeaks = 0;
  bool atPeak = false;
  auto noteValley = [&] {
    if (extraPeaks != 0 && previousPeak + peak > bestPair) {
      bestPair = previousPeak + peak;
      // A flat valley is cut in its middle, rounded down: bins 4 to 7 give 5.
      if (valleyBin) *valleyBin = float((valleyStart + valleyEnd) / 2);
    }
  };

  for (int i = 0; i < bins; ++i) {
    const float h = float(histogram[i]);
    if (searching) {
      const float d = h - valley;
      if (d < 0) {
        valley = h;
        valleyStart = valleyEnd = i;
        flatBottom = true;
        atPeak = false;
      } else if (d == 0) {
        if (flatBottom) valleyEnd = i;
        atPeak = false;
      } else {
        // The threshold follows the mean of the bins just passed, so it falls as the walk moves
        // away from a high peak, but never below the minimum height.
        rise = std::max(std::min(rise, RecentMean(histogram, i) * closePeakShare), minHeight);
        flatBottom = false;
        atPeak = d > rise;
        if (atPeak) {
          peak = h;
          drop = std::max(h * valleyShare, minHeight);
          searching = false;
          // Before the first peak the valley is still at bin 0, so that peak is not counted here.
          // The 1 added at the end stands for it.
          if (valleyStart != 0) ++extraPeaks;
        }
      }
      continue;
    }
    const float e = peak - h;
    if (e <= 0) {
      peak = h;
      drop = std::max(h * valleyShare, minHeight);
      atPeak = true;
    } else if (e > drop) {
      // Must come before the assignments below, which replace the valley in front of this peak and
      // the height of the peak before it.
      noteValley();
      previousPeak = peak;
      valley = h;
      valleyStart = valleyEnd = i;
      // Starts at the largest possible count, so that the next rising bin sets the real threshold.
      rise = float(total);
      flatBottom = true;
      searching = true;
      atPeak = false;
    } else {
      atPeak = true;
    }
  }
  // A peak that runs into the right edge never drops, so its valley is recorded here.
  if (atPeak) noteValley();
  return extraPeaks + 1;
}
