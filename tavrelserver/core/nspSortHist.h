#pragma once
// Projection histograms of automatic sorting: points projected on a direction and binned,
// compared with a Gaussian or searched for separate peaks. Pure computations over their
// arguments, apart from the template and the scratch arrays kept between calls (so calls
// must not overlap: the processing thread is the only caller).

#include <cstdint>

constexpr int SORT_GAUSS_BINS = 41;  // the template spans -6 to +6 standard deviations

struct SortPoint {
  float x;
  float y;
};
static_assert(sizeof(SortPoint) == 8);

extern float normalized_gauss_hist[SORT_GAUSS_BINS];

// Fills the template: the probability of each of 41 bins of a unit Gaussian, unit norm.
void ConstructGaussianHist();

// Projects points1 then points2 (either may be null or empty) on `direction` and bins the
// projections into `bins` counts. spread 0: the range runs between the values the one-pass
// selection leaves in the third slot from each end; otherwise it spans spread standard
// deviations around the mean. The mapping bin = projection x scale + offset goes to
// `scale` and `offset` when asked. Null for fewer than 10 points or no scratch memory;
// the counts stay valid until the next call.
const uint32_t* ConstructProjectHist(int bins, float spread, const float direction[2], const SortPoint* points1,
                                     int count1, const SortPoint* points2, int count2, float* scale, float* offset);

// The cosine between a 41-bin histogram and the template: 1 for a perfect Gaussian shape,
// 0 for a null or empty histogram.
float ComputeGaussianHistCorr(const uint32_t* histogram);

// Peaks of a histogram found by a left-to-right walk with hysteresis (at least 1). The
// valley between the two neighbouring peaks with the largest summed height goes to
// `valleyBin` when one is found.
int DetermineHistPeakCount(int bins, int32_t total, const uint32_t* histogram, float valleyShare,
                           float closePeakShare, float minPeakShare, float* valleyBin);

// The one pass that puts the three smallest values at the front and the three largest at
// the back of `values` (count at least 6); not a full sort.
void SortSelectExtremes(float* values, int count);
