// The programs whose window shows the instrument's data and is sized by the user, ended while
// the window manager gives a maximised window its normal frame back, on the screen this test
// program's run gives them: each saves the frame it goes back to.

#include "desktop/tests/PlacementTable.h"

#include <gtest/gtest.h>

namespace {

TEST(SavedFrames, EachViewSavesTheFrameItGoesBackTo) {
  desktop::testing::ExpectSavedFramesSeen(desktop::testing::ViewPrograms());
}

}  // namespace
