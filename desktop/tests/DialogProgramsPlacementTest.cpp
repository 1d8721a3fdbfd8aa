// The main program and the programs whose window is one dialog: where each opens, and that
// each comes back where the user left it.

#include "desktop/tests/PlacementTable.h"

#include <gtest/gtest.h>

namespace {

using desktop::testing::Keeps;

TEST(DialogProgramsPlacement, EachOpensWithItsTitleOnTheScreenAndComesBackWhereItWasLeft) {
  desktop::testing::ExpectPlacesKept({
      {"Nexora", {}, Keeps::Place},
      {"File", {}, Keeps::Place},
      {"Levelgate", {}, Keeps::Place},
      {"Pinwriter", {}, Keeps::Place},
      {"Linewarden", {}, Keeps::Place},
      {"Pinwarden", {}, Keeps::Place},
      {"TavrelGUI", {}, Keeps::Place, false, desktop::testing::AnnounceAPlayer},
      {"Plugrunner", {}, Keeps::PlaceAndSize},
      {"Heatgrid", {}, Keeps::Nothing},
  });
}

// The programs whose one window is a dialog the user sizes come back maximised when they
// were ended so, and keep the frame they had before for the user to restore them to.
TEST(DialogProgramsPlacement, ASizableDialogEndedMaximisedComesBackMaximisedWithItsNormalFrame) {
  desktop::testing::ExpectMaximisedComeBack({
      {"Single", {"1"}, Keeps::PlaceAndSize},
      {"NTrode", {"1"}, Keeps::PlaceAndSize},
      {"Plugrunner", {}, Keeps::PlaceAndSize},
  });
}

// The small utilities share one frame, which saves the window's place as the dialog ends:
// restarted again and again, none creeps by its frame's border and title bar.
TEST(DialogProgramsPlacement, TheSmallUtilitiesComeBackExactlyAtEveryRestart) {
  desktop::testing::ExpectNoCreep(
      {
          {"Levelgate", {}, Keeps::Place},
          {"Pinwriter", {}, Keeps::Place},
          {"Linewarden", {}, Keeps::Place},
          {"Pinwarden", {}, Keeps::Place},
      },
      7);
}

}  // namespace
