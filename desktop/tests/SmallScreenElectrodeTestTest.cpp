// The electrode-test programs on a screen smaller than the one they were made for or left
// their frames on: beside a main program of their own, since they change the instrument's
// channels while they measure. Each opens whole on the screen, and a frame a larger screen
// left partly past its edges, larger than it, or maximised comes back whole on it.

#include "desktop/tests/PlacementTable.h"

#include <gtest/gtest.h>

namespace {

TEST(SmallScreenPlacement, EachElectrodeTestOpensAndComesBackWholeOnIt) {
  desktop::testing::ExpectFramesFitTheScreen(desktop::testing::ElectrodeTestPrograms());
}

}  // namespace
