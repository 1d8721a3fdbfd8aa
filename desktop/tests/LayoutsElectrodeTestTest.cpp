// The electrode-test programs, beside a main program of their own (they change the
// instrument's channels while they measure), on the screen this test program's run gives
// them: as each window opens, maximised and at the smallest size it can take, no control lies
// over another and every control is in reach, inside the window or by scrolling.

#include "desktop/tests/PlacementTable.h"

#include <gtest/gtest.h>

namespace {

TEST(Layouts, NoControlOfAnElectrodeTestIsOverAnotherAtAnySize) {
  desktop::testing::ExpectControlsClear(desktop::testing::ElectrodeTestPrograms());
}

}  // namespace
