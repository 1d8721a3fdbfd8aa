// The programs' boxes on a screen made smaller while they are open, as when a monitor is
// unplugged, beside the real main program under openbox. A box a program shows before its
// window, which belongs to no window yet (the one that refuses an instance number that cannot
// be, as the unit programs' "no units" box belongs to none), moved by the user towards the
// screen's lower right corner, comes whole onto the smaller screen, moved no further than it
// must; a box over its program's window (the about box) is centred over that window again once
// the window has come whole onto the smaller screen, as near as the screen holds the box whole.

#include "desktop/tests/ProgramsOnTheDesktop.h"
#include "platform/ui/Ui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace boxes_on_a_changed_screen_test {
namespace {

using desktop::testing::Desktop;
using desktop::testing::kBoxLimitMs;
using desktop::testing::Program;
using desktop::testing::ProgramsOnTheDesktop;
using desktop::testing::ScreenRect;
using desktop::testing::XWindow;
using platform::ui::testing::CentredOver;
using platform::ui::testing::HeldFor;
using platform::ui::testing::Inside;
using platform::ui::testing::ToString;

// Only keeps a broken run from hanging: a frame comes to rest long before.
bool WaitFor(const std::function<bool()>& condition) { return platform::ui::testing::WaitFor(condition, 60000); }

// The Help menu's About command of the programs with a frame.
constexpr WPARAM kAppAbout = 57664;
// How long a frame must stay as expected to count as having come to rest there.
constexpr int kHeldMs = 1500;
// How far a centre may lie from the owner's: the frames' halves are rounded.
constexpr int kCentreSlack = 2;

// Gives the display back the size it started with, whatever the test left it.
class ScreenSizeKept {
 public:
  explicit ScreenSizeKept(Desktop& desktop) : desktop_(desktop), size_(desktop.Screen()) {}
  ~ScreenSizeKept() { EXPECT_TRUE(desktop_.SetScreenSize(size_.width, size_.height)); }

 private:
  Desktop& desktop_;
  const ScreenRect size_;
};

// Where a frame lies whole on the screen, moved no further than it must.
ScreenRect MovedOnto(const ScreenRect& frame, const ScreenRect& screen) {
  return {std::max(screen.left, std::min(frame.left, screen.left + screen.width - frame.width)),
          std::max(screen.top, std::min(frame.top, screen.top + screen.height - frame.height)), frame.width,
          frame.height};
}

bool CentredOverWithin(const ScreenRect& box, const ScreenRect& owner, const ScreenRect& screen) {
  const ScreenRect centred = CentredOver(owner, box.width, box.height, screen);
  return std::abs(box.left - centred.left) <= kCentreSlack && std::abs(box.top - centred.top) <= kCentreSlack;
}

TEST(BoxesOnAChangedScreen, BoxesComeWholeOntoASmallerScreenAndStayOverTheirProgram) {
  ProgramsOnTheDesktop desktop;
  ASSERT_TRUE(desktop.Ready());
  Desktop& screen = desktop.desktop();
  ScreenSizeKept kept(screen);
  const ScreenRect large = screen.Screen();

  // The boxes shown before their program's window, each moved near the lower right corner.
  struct FirstBox {
    std::string program;
    XWindow box = 0;
    ScreenRect frame{};
  };
  std::vector<FirstBox> firstBoxes{{"Modulation"}, {"Clarimeter"}};
  int inset = 20;
  for (FirstBox& first : firstBoxes) {
    const Program* program = desktop.Start(first.program, {"--instance=9"});
    ASSERT_NE(program, nullptr) << first.program << " did not start";
    first.box = desktop.ShownFirstBox(*program);
    ASSERT_NE(first.box, 0u) << first.program << " showed no box";
    const ScreenRect at = screen.OuterRect(first.box);
    const ScreenRect lowerRight{large.width - at.width - inset, large.height - at.height - inset, at.width, at.height};
    ASSERT_TRUE(screen.MoveOuterUntilThere(first.box, lowerRight, kBoxLimitMs)) << first.program << "'s box";
    first.frame = lowerRight;
    inset += 40;
  }

  // A program's window in the lower right part of the screen, its about box over it.
  const Program* raster = desktop.Open("Raster");
  ASSERT_NE(raster, nullptr) << "Raster showed no window";
  const ScreenRect rasterAt = screen.OuterRect(raster->window);
  ASSERT_TRUE(screen.MoveOuterUntilThere(
      raster->window,
      {large.width - rasterAt.width - 10, large.height - rasterAt.height - 10, rasterAt.width, rasterAt.height},
      kBoxLimitMs));
  ASSERT_TRUE(PostMessage(raster->handle, WM_COMMAND, kAppAbout, 0));
  const XWindow about = desktop.ShownBox(*raster, "About Nexora Suite");
  ASSERT_NE(about, 0u) << "the about box did not show";
  desktop.ExpectCentredOver(about, raster->window, "the about box on the large screen");

  for (const ScreenRect smaller : {ScreenRect{0, 0, 1024, 768}, ScreenRect{0, 0, 800, 600}}) {
    const std::string step = "the screen made " + std::to_string(smaller.width) + "x" + std::to_string(smaller.height);
    SCOPED_TRACE(step);
    ASSERT_TRUE(screen.SetScreenSize(smaller.width, smaller.height)) << "the X server did not take the size";
    for (FirstBox& first : firstBoxes) {
      const ScreenRect expected = MovedOnto(first.frame, smaller);
      EXPECT_TRUE(WaitFor(HeldFor([&] { return screen.OuterRect(first.box) == expected; }, kHeldMs)))
          << first.program << "'s box at " << ToString(screen.OuterRect(first.box)) << ", expected at "
          << ToString(expected);
      first.frame = screen.OuterRect(first.box);
    }
    const auto aboutOverRaster = [&] {
      const ScreenRect owner = screen.OuterRect(raster->window);
      const ScreenRect box = screen.OuterRect(about);
      return Inside(owner, smaller) && Inside(box, smaller) && CentredOverWithin(box, owner, smaller);
    };
    EXPECT_TRUE(WaitFor(HeldFor(aboutOverRaster, kHeldMs)))
        << "the about box at " << ToString(screen.OuterRect(about)) << ", Raster's window at "
        << ToString(screen.OuterRect(raster->window));
  }
  EXPECT_TRUE(desktop.CloseBox(about));
  for (const FirstBox& first : firstBoxes) EXPECT_TRUE(desktop.CloseBox(first.box));
}

}  // namespace
}  // namespace boxes_on_a_changed_screen_test
