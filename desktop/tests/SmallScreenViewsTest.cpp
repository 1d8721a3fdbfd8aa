// The programs whose window shows the instrument's data and is sized by the user, on a screen
// smaller than the one they were made for or left their frames on (the screen this test
// program's run gives it): each opens whole on it, and a frame a larger screen left partly
// past its edges, larger than it, or maximised comes back whole on it.

#include "desktop/tests/PlacementTable.h"

#include <gtest/gtest.h>

namespace {

TEST(SmallScreenPlacement, EachViewOpensAndComesBackWholeOnIt) {
  desktop::testing::ExpectFramesFitTheScreen(desktop::testing::ViewPrograms());
}

}  // namespace
