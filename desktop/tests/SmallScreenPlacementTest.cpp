// The programs whose windows the user sizes, on a screen smaller than the one they were made
// for: each opens whole on it, and a frame a larger screen left comes back fitted to it.

#include "desktop/tests/PlacementTable.h"

#include <gtest/gtest.h>

namespace {

using desktop::testing::Keeps;

TEST(SmallScreenPlacement, EachOpensWholeAndAFrameSavedOnALargerScreenComesBackFitted) {
  desktop::testing::ExpectFramesFitTheScreen({
      {"Oscilloscope", {}, Keeps::PlaceAndSize},
      {"Raster", {}, Keeps::PlaceAndSize},
      {"Panel", {}, Keeps::PlaceAndSize},
      {"Single", {"1"}, Keeps::PlaceAndSize},
      {"Plugrunner", {}, Keeps::PlaceAndSize},
  });
}

}  // namespace
