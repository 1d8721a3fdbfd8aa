// The measuring and analysis programs, and Single in its compact layout (the cart type left
// as a clinical cart has it), on the screen this test program's run gives it: as each window
// opens, maximised and at the smallest size it can take, no control lies over another and
// every control is in reach, inside the window or by scrolling. The electrode-test programs,
// which switch spike extraction off on every channel as soon as they measure, have a group of
// their own: beside them these programs would find no units to list.

#include "desktop/tests/PlacementTable.h"

#include <gtest/gtest.h>

namespace {

using desktop::testing::Keeps;

TEST(Layouts, NoControlOfAMeasuringProgramIsOverAnotherAtAnySize) {
  desktop::testing::ExpectControlsClear({
      {"Rigtree", {}, Keeps::PlaceAndSize},
      {"Clarimeter", {}, Keeps::PlaceAndSize},
      {"Modulation", {}, Keeps::PlaceAndSize},
      {"Single", {"1"}, Keeps::PlaceAndSize},
  });
}

}  // namespace
