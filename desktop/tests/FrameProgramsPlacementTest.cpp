// The display and analysis programs, whose windows the user sizes: where each opens,
// and that each comes back with the frame the user left it with, or the one a workspace
// entry gives it.

#include "desktop/tests/PlacementTable.h"

#include <gtest/gtest.h>

namespace {

using desktop::testing::Keeps;

TEST(FrameProgramsPlacement, EachOpensWithItsTitleOnTheScreenAndComesBackWithTheFrameItHad) {
  desktop::testing::ExpectPlacesKept({
      {"Single", {"1"}, Keeps::PlaceAndSize, true},
      {"NTrode", {"1"}, Keeps::PlaceAndSize},
      {"Oscilloscope", {}, Keeps::PlaceAndSize, true},
      {"Raster", {}, Keeps::PlaceAndSize, true},
      {"Panel", {}, Keeps::PlaceAndSize, true},
      {"Rigtree", {}, Keeps::PlaceAndSize, true},
      {"Clarimeter", {}, Keeps::PlaceAndSize},
      {"Modulation", {}, Keeps::PlaceAndSize},
  });
}

// Each frame program ended while maximised comes back maximised, and keeps the frame it
// had before for the user to restore it to.
TEST(FrameProgramsPlacement, AFrameEndedMaximisedComesBackMaximisedWithItsNormalFrame) {
  desktop::testing::ExpectMaximisedComeBack({
      {"Oscilloscope", {}, Keeps::PlaceAndSize},
      {"Raster", {}, Keeps::PlaceAndSize},
      {"Panel", {}, Keeps::PlaceAndSize},
      {"Rigtree", {}, Keeps::PlaceAndSize},
      {"Clarimeter", {}, Keeps::PlaceAndSize},
      {"Modulation", {}, Keeps::PlaceAndSize},
  });
}

}  // namespace
