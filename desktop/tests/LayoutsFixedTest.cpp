// The programs whose one window has a fixed size, the main program among them, on the screen
// this test program's run gives it: as each window opens (and, where the user can size it, at
// every size it can take), no control lies over another and every control is in reach.

#include "desktop/tests/PlacementTable.h"

#include <gtest/gtest.h>

namespace {

using desktop::testing::Keeps;

TEST(Layouts, NoControlOfAWindowOfFixedSizeIsOverAnother) {
  desktop::testing::ExpectControlsClear({
      {"Nexora", {}, Keeps::Place},
      {"File", {}, Keeps::Place},
      {"Levelgate", {}, Keeps::Place},
      {"Pinwriter", {}, Keeps::Place, false, {}, "Pinwritr"},
      {"Linewarden", {}, Keeps::Place},
      {"Pinwarden", {}, Keeps::Place},
      {"TavrelGUI", {}, Keeps::Place, false, desktop::testing::AnnounceAPlayer},
      {"Heatgrid", {}, Keeps::Nothing},
  });
}

}  // namespace
