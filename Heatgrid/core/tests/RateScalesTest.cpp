/*
 * Pins the mapping from a rate to a colour: the rate, the maximum scale and the eccentricity give
 * an index from 0 to 254 into the colour table, whose entry 255 is grey. Slider positions supply
 * the scale, eccentricity and time constant, and the colour bar applies an eccentricity to its
 * segments.
 */
#include "Heatgrid/core/RateScales.h"

#include <gtest/gtest.h>

#include <cmath>

namespace heatgrid {
namespace {

// Components move 4 per entry and stop at 255: blue gets there at entry 32, since 128 + 32 * 4 is
// 256.
TEST(ColourTable, RampFromDarkBlueThroughCyanGreenYellowRedToDarkRedAndGrey) {
  const struct {
    uint32_t k;
    Rgb colour;
  } cases[] = {
      {0, {0, 0, 128}},     {32, {0, 0, 255}},     {33, {0, 4, 255}},   {96, {0, 255, 255}},
      {97, {4, 255, 252}},  {160, {255, 255, 0}},  {161, {255, 252, 0}}, {224, {255, 0, 0}},
      {225, {252, 0, 0}},   {254, {136, 0, 0}},    {255, {128, 128, 128}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ColourAt(c.k), c.colour) << "entry " << c.k;
    EXPECT_EQ(ColourTable()[c.k], c.colour) << "entry " << c.k;
  }
}

TEST(RateColour, MaximumScaleAndEccentricity) {
  // Half the maximum lands on half of 254 when the curve is straight.
  EXPECT_EQ(RateColourIndex(16, 32, 1.0), 127u);
  EXPECT_EQ(RateColourIndex(40, 32, 1.0), 254u);
  EXPECT_EQ(RateColourIndex(32, 32, 1.0), 254u);
  for (double ecc : {0.11, 1.0, 8.67}) {
    EXPECT_EQ(RateColourIndex(0, 32, ecc), 0u);
    EXPECT_EQ(RateColourIndex(32, 32, ecc), 254u);
  }
  // A curve above 1 darkens the middle, below 1 lightens it.
  EXPECT_LT(RateColourIndex(16, 32, 2.05), 127u);
  EXPECT_GT(RateColourIndex(16, 32, 0.49), 127u);
  // Never grey, never past the top, whatever arrives.
  EXPECT_EQ(RateColourIndex(-3, 32, 1.0), 0u);
  // NaN fails every ordered comparison, so a plain range check could let it through to the integer
  // conversion.
  EXPECT_EQ(RateColourIndex(std::nan(""), 32, 1.0), 0u);
  EXPECT_EQ(RateColourIndex(1e300, 32, 1.0), 254u);
}

TEST(Sliders, TablesAndTheirStartPositions) {
  EXPECT_EQ(MaxScaleAt(kMaxScaleStart), 32.0);
  EXPECT_EQ(EccentricityAt(kEccentricityStart), 1.0);
  EXPECT_EQ(TimeConstantAt(kTimeConstantStart), 0.46);
  EXPECT_EQ(MaxScaleAt(0), 1.0);
  EXPECT_EQ(MaxScaleAt(24), 500.0);
  EXPECT_EQ(EccentricityAt(30), 8.67);
  EXPECT_EQ(TimeConstantAt(15), 10.0);
  // Positions beyond either end read the nearest entry.
  EXPECT_EQ(MaxScaleAt(-1), 1.0);
  EXPECT_EQ(TimeConstantAt(99), 10.0);
}

TEST(ColourBar, SegmentsFollowTheCurve) {
  EXPECT_EQ(ColourBarIndex(0, 1.0), 0u);
  EXPECT_EQ(ColourBarIndex(128, 1.0), 127u);
  EXPECT_EQ(ColourBarIndex(254, 1.0), 252u);  // 254/256 of the way
  EXPECT_LT(ColourBarIndex(128, 3.16), ColourBarIndex(128, 1.0));
  for (uint32_t i = 1; i < kColourBarSegments; ++i) EXPECT_GE(ColourBarIndex(i, 0.42), ColourBarIndex(i - 1, 0.42));
}

}  // namespace
}  // namespace heatgrid
