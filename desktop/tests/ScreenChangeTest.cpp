// The programs' windows on a screen made smaller while they run, as when a monitor is
// unplugged or a projector takes over, beside the real main program under openbox: each
// comes whole onto the smaller screen, as it would open there, maximised ones included.

#include "desktop/tests/PlacementTable.h"

#include <gtest/gtest.h>

namespace {

using desktop::testing::Keeps;

TEST(ScreenChange, EachWindowComesWholeOntoAScreenMadeSmallerWhileItRuns) {
  desktop::testing::ExpectFramesFollowTheScreen(
      {
          {"Nexora", {}, Keeps::Place},
          {"Levelgate", {}, Keeps::Place},
          {"File", {}, Keeps::Place},
          {"Single", {"1"}, Keeps::PlaceAndSize},
          {"Raster", {}, Keeps::PlaceAndSize},
          {"Oscilloscope", {}, Keeps::PlaceAndSize},
          {"Panel", {}, Keeps::PlaceAndSize},
      },
      {"Single", "Panel"});
}

}  // namespace
