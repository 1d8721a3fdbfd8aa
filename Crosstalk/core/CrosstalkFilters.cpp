#include "Crosstalk/core/CrosstalkFilters.h"

#include <cmath>

namespace crosstalk {

const BandPassRecord kBandA = {
    "500 Hz to 1000 Hz Butter, sampled at 30 kS/s. 2nd order each side, 4th order overall",
    {1.0, -3.80994156238846, 5.48569390782525, -3.53765508896586, 0.862348626030082},
    {0.00255053515854834, 0.0, -0.00510107031709668, 0.0, 0.00255053515854834},
};

const BandPassRecord kBandB = {
    "1750 Hz to 2250 Hz Butter, sampled at 30 kS/s. 2nd order each side, 4th order overall",
    {1.0, -3.52394036170003, 4.96064957681312, -3.27209363966335, 0.862348626030083},
    {0.00255053515853657, 0.0, -0.00510107031707314, 0.0, 0.00255053515853657},
};

double PearsonCorrelation(const double* x, const double* y, std::size_t n) {
  if (n == 0) return 0.0;
  double meanX = 0.0, meanY = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    meanX += x[i];
    meanY += y[i];
  }
  meanX /= double(n);
  meanY /= double(n);
  double sxx = 0.0, syy = 0.0, sxy = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double dx = x[i] - meanX, dy = y[i] - meanY;
    sxx += dx * dx;
    syy += dy * dy;
    sxy += dx * dy;
  }
  return sxy / (std::sqrt(sxx * syy) + 1e-20);
}

}  // namespace crosstalk
