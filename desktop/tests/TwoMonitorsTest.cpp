// The programs whose window the user sizes, on a screen of two monitors side by side, a large
// one and a smaller one to its right, beside the real main program under openbox: maximised on
// the smaller monitor, each covers it and no more, whatever its program's smallest size, and
// comes back so. The electrode-test programs have a main program of their own.

#include "desktop/tests/PlacementTable.h"

#include <gtest/gtest.h>

namespace {

using desktop::testing::Keeps;

TEST(TwoMonitors, EachViewMaximisedOnTheSmallerMonitorCoversItAndNoMore) {
  desktop::testing::ExpectMaximisedOnTheSmallerMonitor({
      {"Single", {"1"}, Keeps::PlaceAndSize},
      {"NTrode", {"1"}, Keeps::PlaceAndSize},
      {"Plugrunner", {}, Keeps::PlaceAndSize},
      {"Oscilloscope", {}, Keeps::PlaceAndSize},
      {"Raster", {}, Keeps::PlaceAndSize},
      {"Panel", {}, Keeps::PlaceAndSize},
  });
}

TEST(TwoMonitors, EachMeasuringProgramMaximisedOnTheSmallerMonitorCoversItAndNoMore) {
  desktop::testing::ExpectMaximisedOnTheSmallerMonitor({
      {"Rigtree", {}, Keeps::PlaceAndSize},
      {"Clarimeter", {}, Keeps::PlaceAndSize},
      {"Modulation", {}, Keeps::PlaceAndSize},
  });
}

TEST(TwoMonitors, EachElectrodeTestMaximisedOnTheSmallerMonitorCoversItAndNoMore) {
  desktop::testing::ExpectMaximisedOnTheSmallerMonitor(desktop::testing::ElectrodeTestPrograms());
}

}  // namespace
