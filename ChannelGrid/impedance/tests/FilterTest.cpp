// The band-pass against a transcription of its difference equation in long double, and
// its response where the test signal lies and away from it.

#include "ChannelGrid/impedance/ImpedanceFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace impedance {
namespace {

// Sets the pitch of the generated sines: at 30000 samples a second a 1000 Hz sine repeats every 30
// samples.
constexpr double kSampleRate = 30000.0;

// Computes y[i] as the sum of b[k]*x[i-k] less the sum of a[k]*y[i-k], for k up to 8. The k <= i
// bounds drop terms before the first sample, which equals a history of zeros. a[0] is not read, so
// the equation takes it as 1.
std::vector<long double> ReferenceFilter(const std::vector<int16_t>& x) {
  const FilterRecord& f = kImpedanceFilter;
  std::vector<long double> y(x.size(), 0.0L);
  for (size_t i = 0; i < x.size(); ++i) {
    long double acc = 0.0L;
    for (size_t k = 0; k <= 8 && k <= i; ++k) acc += (long double)f.b[k] * x[i - k];
    for (size_t k = 1; k <= 8 && k <= i; ++k) acc -= (long double)f.a[k] * y[i - k];
    y[i] = acc;
  }
  return y;
}

std::vector<int16_t> Sine(double hz, double amplitude, size_t count) {
  std::vector<int16_t> x(count);
  for (size_t i = 0; i < count; ++i)
    x[i] = int16_t(std::lround(amplitude * std::sin(2 * std::numbers::pi * hz * double(i) / kSampleRate)));
  return x;
}

std::vector<double> Filtered(const std::vector<int16_t>& x) {
  std::vector<double> y(x.size());
  FilterIir(kFilterOrder, kImpedanceFilter.a, kImpedanceFilter.b, x.size(), x.data(), y.data());
  return y;
}

// Leaves out the outputs before from, which must be smaller than the size of y, or the mean
// divides by zero.
double Rms(const std::vector<double>& y, size_t from) {
  double sum = 0;
  for (size_t k = from; k < y.size(); ++k) sum += y[k] * y[k];
  return std::sqrt(sum / double(y.size() - from));
}

TEST(ImpedanceFilter, FollowsTheDifferenceEquationInLongDouble) {
  // A noisy mixture and a step, from the first sample (the short start) on.
  std::vector<int16_t> x(32000);
  // A fixed seed gives the same noise in each run. The noise spans -1000 to 1000, and from sample
  // 16001 on the step lifts it to 2000 to 4000.
  uint32_t seed = 12345;
  for (size_t i = 0; i < x.size(); ++i) {
    seed = seed * 1103515245u + 12345u;
    x[i] = int16_t(int((seed >> 16) % 2001) - 1000 + (i > 16000 ? 3000 : 0));
  }
  const std::vector<double> y = Filtered(x);
  const std::vector<long double> reference = ReferenceFilter(x);
  long double peak = 0;
  for (long double v : reference) peak = std::max(peak, std::fabs(v));
  ASSERT_GT(peak, 1.0L);
  // The tolerance is a millionth of the largest reference output, so it scales with the signal
  // instead of failing on outputs near zero.
  for (size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(double(y[i]), double(reference[i]), 1e-6 * double(peak)) << i;
  EXPECT_DOUBLE_EQ(y[0], kImpedanceFilter.b[0] * x[0]);
}

TEST(ImpedanceFilter, PassesOneKilohertzAndStopsTheBandsAround) {
  struct Case {
    double hz;
    double lowGain, highGain;
  };
  for (const Case& c : {Case{1000.0, 0.95, 1.05}, Case{300.0, 0.0, 0.001}, Case{3000.0, 0.0, 0.001},
                        Case{700.0, 0.0, 0.1}, Case{1400.0, 0.0, 0.1}}) {
    const std::vector<int16_t> x = Sine(c.hz, 10000.0, 32000);
    // The first 2000 outputs are skipped to leave out the filter's start. A sine of amplitude
    // 10000 has an RMS of about 7071, so dividing by that gives the gain.
    const double gain = Rms(Filtered(x), 2000) / (10000.0 / std::sqrt(2.0));
    EXPECT_GE(gain, c.lowGain) << c.hz << " Hz";
    EXPECT_LE(gain, c.highGain) << c.hz << " Hz";
  }
}

TEST(ImpedanceFilter, ShortAndEmptyInputsStayWithinTheirArrays) {
  const int16_t x[3] = {1000, -1000, 500};
  double y[4] = {7, 7, 7, 7};
  FilterIir(kFilterOrder, kImpedanceFilter.a, kImpedanceFilter.b, 0, x, y);
  EXPECT_EQ(y[0], 7.0);  // nothing written for no input
  FilterIir(kFilterOrder, kImpedanceFilter.a, kImpedanceFilter.b, 3, x, y);
  EXPECT_EQ(y[3], 7.0);
  // The second output has one earlier input and one earlier output to draw on, so the sum stops at
  // index 1.
  EXPECT_DOUBLE_EQ(y[1], kImpedanceFilter.b[0] * x[1] + kImpedanceFilter.b[1] * x[0] - kImpedanceFilter.a[1] * y[0]);
}

}  // namespace
}  // namespace impedance
