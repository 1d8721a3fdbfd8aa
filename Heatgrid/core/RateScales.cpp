/*
 * Looks up slider values in fixed tables and maps rates to entries of the colour table.
 * ColourBarIndex goes through RateColourIndex with a maximum of 1, so the bar follows the same
 * curve as the map.
 */
#include "Heatgrid/core/RateScales.h"

#include <algorithm>
#include <cmath>

namespace heatgrid {
namespace {

constexpr std::array<double, kMaxScalePositions> kMaxScales{1,  2,  3,  4,  5,   6,   8,   10,  13,  16,  20,  25, 32,
                                                            40, 50, 63, 80, 100, 125, 160, 200, 250, 320, 400, 500};
constexpr std::array<double, kEccentricityPositions> kEccentricities{
    0.11, 0.13, 0.15, 0.18, 0.21, 0.24, 0.27, 0.31, 0.36, 0.42, 0.49, 0.56, 0.65, 0.75, 0.87, 1.0,
    1.15, 1.33, 1.54, 1.78, 2.05, 2.37, 2.74, 3.16, 3.65, 4.22, 4.87, 5.62, 6.49, 7.5,  8.67};
constexpr std::array<double, kTimeConstantPositions> kTimeConstants{0.02, 0.03, 0.05, 0.07, 0.1,  0.15, 0.22, 0.32,
                                                                    0.46, 0.68, 1.0,  1.58, 2.51, 4.0,  6.31, 10.0};

template <std::size_t N>
double At(const std::array<double, N>& table, int position) {
  return table[std::size_t(std::clamp(position, 0, int(N) - 1))];
}

// The ramps can reach 256, as 128 + 4 x 32 does at entry 32; without the clamp the byte would wrap
// to 0.
uint8_t Component(int value) { return uint8_t(std::clamp(value, 0, 255)); }

std::array<Rgb, 256> BuildTable() {
  std::array<Rgb, 256> table{};
  for (uint32_t k = 0; k < table.size(); ++k) table[k] = ColourAt(k);
  return table;
}

}  // namespace

double MaxScaleAt(int position) { return At(kMaxScales, position); }
double EccentricityAt(int position) { return At(kEccentricities, position); }
double TimeConstantAt(int position) { return At(kTimeConstants, position); }

Rgb ColourAt(uint32_t k) {
  const int i = int(k);
  if (k <= 32) return {0, 0, Component(128 + 4 * i)};
  if (k <= 96) return {0, Component(4 * (i - 32)), 255};
  if (k <= 160) return {Component(4 * (i - 96)), 255, Component(256 - 4 * (i - 96))};
  if (k <= 224) return {255, Component(256 - 4 * (i - 160)), 0};
  // Red falls from 252 at entry 225 to 136 at entry 254.
  if (k <= kTopColour) return {Component(256 - 4 * (i - 224)), 0, 0};
  return {128, 128, 128};
}

const std::array<Rgb, 256>& ColourTable() {
  // Built on the first call; C++ makes this initialisation happen once even if threads race to it.
  static const std::array<Rgb, 256> table = BuildTable();
  return table;
}

uint32_t RateColourIndex(double rate, double maxScale, double eccentricity) {
  // NaN fails every ordered comparison, so the negated form sends it here along with zero and
  // negative rates.
  if (!(rate > 0)) return 0;
  if (!(maxScale > 0) || rate > maxScale) return kTopColour;
  // A rate of 16 with a maximum of 32 gives 127 at exponent 1 and 63 at exponent 2: larger
  // exponents darken the low rates.
  return uint32_t(std::min(double(kTopColour), std::pow(rate / maxScale, eccentricity) * kTopColour));
}

uint32_t ColourBarIndex(uint32_t segment, double eccentricity) {
  // The factor is 1/256, so at exponent 1 segment 128 gives 127 and the last segment, 254, gives
  // 252.
  return RateColourIndex(std::min(segment, kColourBarSegments - 1) * 0.00390625, 1.0, eccentricity);
}

}  // namespace heatgrid
