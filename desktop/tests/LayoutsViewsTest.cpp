// The programs whose window shows the instrument's data and is sized by the user, on the
// screen this test program's run gives it, on a research cart: Single in its configuration
// layout, and File, in its layout of plain files, beside them. As each window opens, maximised
// and at the smallest size it can take, no control lies over another and every control is in
// reach, inside the window or by scrolling.

#include "desktop/tests/PlacementTable.h"

#include <gtest/gtest.h>

namespace {

using desktop::testing::Keeps;

TEST(Layouts, NoControlOfAViewIsOverAnotherAtAnySize) {
  desktop::testing::ExpectControlsClear({
      {"Single", {"1"}, Keeps::PlaceAndSize, false, [] { desktop::testing::SetCartType("Research"); }},
      {"NTrode", {"1"}, Keeps::PlaceAndSize},
      {"Plugrunner", {}, Keeps::PlaceAndSize},
      {"Oscilloscope", {}, Keeps::PlaceAndSize},
      {"Raster", {}, Keeps::PlaceAndSize},
      {"Panel", {}, Keeps::PlaceAndSize},
      {"File", {}, Keeps::Place},
  });
}

}  // namespace
