// The measuring and analysis programs, sized by the user, ended while the window manager gives
// a maximised window its normal frame back, on the screen this test program's run gives them:
// each saves the frame it goes back to. The electrode-test programs have a group of their own
// (beside them these programs would find no units to list, and show a box saying so).

#include "desktop/tests/PlacementTable.h"

#include <gtest/gtest.h>

namespace {

TEST(SavedFrames, EachMeasuringProgramSavesTheFrameItGoesBackTo) {
  desktop::testing::ExpectSavedFramesSeen(desktop::testing::MeasuringPrograms());
}

}  // namespace
