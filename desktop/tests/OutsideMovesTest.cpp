// The programs' windows moved by another program (a pager, wmctrl), beside the real main
// program under openbox: the user's next drag puts each exactly where the pointer let it go,
// and from maximised each comes back there.

#include "desktop/tests/PlacementTable.h"

#include <gtest/gtest.h>

namespace {

using desktop::testing::Keeps;

TEST(OutsideMoves, AWindowMovedByAnotherProgramIsDraggedAndRestoredExactlyWhereTheUserPutsIt) {
  desktop::testing::ExpectOutsideMovesKept({
      {"Single", {"1"}, Keeps::PlaceAndSize},
      {"Plugrunner", {}, Keeps::PlaceAndSize},
      {"Levelgate", {}, Keeps::Place},
      {"File", {}, Keeps::Place},
      {"NTrode", {"1"}, Keeps::PlaceAndSize},
      {"Raster", {}, Keeps::PlaceAndSize},
  });
}

}  // namespace
