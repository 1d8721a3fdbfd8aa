// The programs whose one window has a fixed size, the main program among them, on a screen
// smaller than the one they were made for or left their frames on (the screen this test
// program's run gives it): each opens whole on it, and a place a larger screen left partly
// past its edges comes back whole on it (Heatgrid, which keeps no place, opens whole).

#include "desktop/tests/PlacementTable.h"

#include <gtest/gtest.h>

namespace {

TEST(SmallScreenPlacement, EachWindowOfFixedSizeOpensAndComesBackWholeOnIt) {
  desktop::testing::ExpectFramesFitTheScreen(desktop::testing::FixedSizePrograms());
}

}  // namespace
