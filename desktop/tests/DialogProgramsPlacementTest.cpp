// The main program and the programs whose window is one dialog: where each opens, and that
// each comes back where the user left it.

#include "desktop/tests/PlacementTable.h"

#include "instlib/qzLib.h"
#include "platform/ui/testing/Desktop.h"
#include "tavrelgui/core/tests/PlaybackTesting.h"

#include <gtest/gtest.h>

namespace {

using desktop::testing::Keeps;

// TavrelGUI controls a file player only: instrument 1 announces itself as one, with a file
// open, as a player does (its processor record and playback state, looped back and stored
// by the main program).
void AnnounceAPlayer() {
  const qzPKT_PROCINFO stored = qzGetCfgBuffer(0)->procinfo[0];
  qzPKT_PROCINFO processor = tavrelgui::testing::MakeProcessorRecord("Tavrel file player", &stored);
  ASSERT_EQ(qzSendLocalPacket(&processor.header, 0), 0);
  qzPKT_TAVREL state = tavrelgui::testing::MakeReport({.mode = 3,
                                                       .flags = 3,
                                                       .value = 0x0302,
                                                       .name = "Rec01.nev",
                                                       .length = 30000 * 600,
                                                       .start = 0,
                                                       .end = 30000 * 600});
  ASSERT_EQ(qzSendLocalPacket(&state.header, 0), 0);
  ASSERT_TRUE(platform::ui::testing::WaitFor([] {
    uint32_t flags = 0;
    qzGetInstrumentType(1, &flags, 0);
    return (flags & qzINSTTYPE_PLAYER) &&
           qzGetTavrelConfig(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0) == qzRESULT_OK;
  }));
}

TEST(DialogProgramsPlacement, EachOpensWithItsTitleOnTheScreenAndComesBackWhereItWasLeft) {
  desktop::testing::ExpectPlacesKept({
      {"Nexora", {}, Keeps::Place},
      {"File", {}, Keeps::Place},
      {"Levelgate", {}, Keeps::Place},
      {"Pinwriter", {}, Keeps::Place},
      {"Linewarden", {}, Keeps::Place},
      {"Pinwarden", {}, Keeps::Place},
      {"TavrelGUI", {}, Keeps::Place, false, AnnounceAPlayer},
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
