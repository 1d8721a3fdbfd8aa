// The measuring and analysis programs, sized by the user, on a screen smaller than the one
// they were made for or left their frames on (the screen this test program's run gives it):
// each opens whole on it, and a frame a larger screen left partly past its edges, larger than
// it, or maximised comes back whole on it. The electrode-test programs, which switch spike
// extraction off on every channel as soon as they measure, have a group of their own: beside
// them these programs would find no units to list, and show a box saying so.

#include "desktop/tests/PlacementTable.h"

#include <gtest/gtest.h>

namespace {

TEST(SmallScreenPlacement, EachMeasuringProgramOpensAndComesBackWholeOnIt) {
  desktop::testing::ExpectFramesFitTheScreen(desktop::testing::MeasuringPrograms());
}

}  // namespace
