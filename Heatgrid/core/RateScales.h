#pragma once
// How a spike rate becomes a colour: the three sliders' value tables, the 256-entry
// colour ramp (0..254 low to high rates, 255 grey) and the mapping of a rate through
// the maximum scale and the eccentricity curve.

#include <array>
#include <cstddef>
#include <cstdint>

namespace heatgrid {

struct Rgb {
  uint8_t red = 0, green = 0, blue = 0;
  bool operator==(const Rgb&) const = default;
};

constexpr uint32_t kTopColour = 254;  // the highest rate colour
constexpr uint32_t kGrey = 255;       // never produced by a rate
constexpr uint32_t kColourBarSegments = 255;

// Slider position -> value; a position outside the table takes its nearest end.
double MaxScaleAt(int position);       // spikes/s, positions 0..24
double EccentricityAt(int position);   // positions 0..30
double TimeConstantAt(int position);   // seconds, positions 0..15

constexpr int kMaxScalePositions = 25, kMaxScaleStart = 12;
constexpr int kEccentricityPositions = 31, kEccentricityStart = 15;
constexpr int kTimeConstantPositions = 16, kTimeConstantStart = 8;

// Entry k of the colour table: dark blue, blue, cyan, green, yellow, red, dark red; grey at 255.
Rgb ColourAt(uint32_t k);
const std::array<Rgb, 256>& ColourTable();

// The colour index of a rate: 254 above the maximum, else (rate / max)^ecc x 254
// truncated. A rate of 0 (or less, or not a number) gives 0.
uint32_t RateColourIndex(double rate, double maxScale, double eccentricity);

// The colour index of segment i (0..254) of the colour bar.
uint32_t ColourBarIndex(uint32_t segment, double eccentricity);

}  // namespace heatgrid
