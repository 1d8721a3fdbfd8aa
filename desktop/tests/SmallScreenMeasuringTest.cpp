// The measuring and analysis programs, sized by the user, on a screen smaller than the one
// they were made for or left their frames on (the screen this test program's run gives it):
// each opens whole on it, and a frame a larger screen left partly past its edges, larger than
// it, or maximised comes back whole on it.

#include "desktop/tests/PlacementTable.h"

#include <gtest/gtest.h>

namespace {

using desktop::testing::Keeps;

TEST(SmallScreenPlacement, EachMeasuringProgramOpensAndComesBackWholeOnIt) {
  desktop::testing::ExpectFramesFitTheScreen({
      {"Rigtree", {}, Keeps::PlaceAndSize},
      {"Clarimeter", {}, Keeps::PlaceAndSize},
      {"Modulation", {}, Keeps::PlaceAndSize},
      {"Ohmsweep", {}, Keeps::PlaceAndSize},
      {"Crosstalk", {}, Keeps::PlaceAndSize},
  });
}

}  // namespace
