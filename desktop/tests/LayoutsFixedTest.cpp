// The programs whose one window has a fixed size, the main program among them, on the screen
// this test program's run gives it: as each window opens (and, where the user can size it, at
// every size it can take), no control lies over another and every control is in reach.

#include "desktop/tests/PlacementTable.h"

#include <gtest/gtest.h>

namespace {

TEST(Layouts, NoControlOfAWindowOfFixedSizeIsOverAnother) {
  desktop::testing::ExpectControlsClear(desktop::testing::FixedSizePrograms());
}

}  // namespace
