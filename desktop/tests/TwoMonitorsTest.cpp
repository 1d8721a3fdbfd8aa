// The programs whose window the user sizes, on a screen of two monitors side by side, a large
// one and a smaller one to its right, beside the real main program under openbox: maximised on
// the smaller monitor, each covers it and no more, whatever its program's smallest size, and
// comes back so. The electrode-test programs have a main program of their own.

#include "desktop/tests/PlacementTable.h"

#include <gtest/gtest.h>

namespace {

TEST(TwoMonitors, EachViewMaximisedOnTheSmallerMonitorCoversItAndNoMore) {
  desktop::testing::ExpectMaximisedOnTheSmallerMonitor(desktop::testing::ViewPrograms());
}

TEST(TwoMonitors, EachMeasuringProgramMaximisedOnTheSmallerMonitorCoversItAndNoMore) {
  desktop::testing::ExpectMaximisedOnTheSmallerMonitor(desktop::testing::MeasuringPrograms());
}

TEST(TwoMonitors, EachElectrodeTestMaximisedOnTheSmallerMonitorCoversItAndNoMore) {
  desktop::testing::ExpectMaximisedOnTheSmallerMonitor(desktop::testing::ElectrodeTestPrograms());
}

}  // namespace
