// The electrode-test programs, beside a main program of their own (they change the
// instrument's channels while they measure), ended while the window manager gives a maximised
// window its normal frame back, on the screen this test program's run gives them: each saves
// the frame it goes back to.

#include "desktop/tests/PlacementTable.h"

#include <gtest/gtest.h>

namespace {

TEST(SavedFrames, EachElectrodeTestSavesTheFrameItGoesBackTo) {
  desktop::testing::ExpectSavedFramesSeen(desktop::testing::ElectrodeTestPrograms());
}

}  // namespace
