// The electrode-test programs, which change the instrument's channels while they measure:
// beside a main program of their own, so that the display programs' table sees the channels
// as it left them. Each opens with its title bar on the screen and comes back with the frame
// the user left it with.

#include "desktop/tests/PlacementTable.h"

#include <gtest/gtest.h>

namespace {

using desktop::testing::Keeps;

TEST(ElectrodeTestPlacement, EachOpensWithItsTitleOnTheScreenAndComesBackWithTheFrameItHad) {
  desktop::testing::ExpectPlacesKept({
      {"Ohmsweep", {}, Keeps::PlaceAndSize},
      {"Crosstalk", {}, Keeps::PlaceAndSize},
  });
}

TEST(ElectrodeTestPlacement, EachEndedMaximisedComesBackMaximisedWithItsNormalFrame) {
  desktop::testing::ExpectMaximisedComeBack({
      {"Ohmsweep", {}, Keeps::PlaceAndSize},
      {"Crosstalk", {}, Keeps::PlaceAndSize},
  });
}

}  // namespace
