// The programs' boxes on a screen made smaller while they are open, as when a monitor is
// unplugged, beside the real main program under openbox. A box a program shows before its
// window, moved by the user towards the screen's lower right corner, comes whole onto the
// smaller screen, moved no further than it must: the unit programs' "no units" box, shown as
// they start on an instrument where no channel extracts spikes, which belongs to a window
// nobody sees yet, and the box that refuses an instance number that cannot be, which belongs
// to none. A box over its program's window (the about box) is centred over that window again
// once the window has come whole onto the smaller screen, as near as the screen holds the box
// whole.

#include "desktop/tests/ProgramsOnTheDesktop.h"
#include "instlib/qzChanRecord.h"
#include "instlib/qzChannels.h"
#include "instlib/qzGetters.h"
#include "instlib/qzInstance.h"
#include "instlib/qzSetters.h"
#include "platform/ui/Ui.h"
#include "utilities/testing/MainProgram.h"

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

// Switches spike extraction off on every channel, as a user does in the channels' properties,
// and waits until the instrument has taken it: no channel has a unit to show.
bool NoChannelExtractsSpikes() {
  const uint32_t channels = qzGetTotalChanCount(0);
  for (uint32_t channel = 1; channel <= channels; ++channel) {
    uint32_t options = 0, filter = 0;
    if (qzGetAinpSpikeOptions(channel, &options, &filter, 0) != qzRESULT_OK || !(options & qzSPKOPT_EXTRACT)) continue;
    if (qzSetAinpSpikeOptions(channel, options & ~qzSPKOPT_EXTRACT, filter, 0) != qzRESULT_OK) return false;
  }
  if (!utilities::testing::RequestsAnswered()) return false;
  for (uint32_t channel = 1; channel <= channels; ++channel)
    if (qzIsSpikeExtractionEnabled(channel, 0)) return false;
  return channels > 0;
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

  ASSERT_TRUE(NoChannelExtractsSpikes()) << "the instrument did not take the channels' spike options";

  // The boxes shown before their program's window, each moved near the lower right corner.
  struct FirstBox {
    std::string program;
    std::vector<std::string> arguments;
    bool windowFollows;  // the program goes on to show its window once the box is answered
    const Program* started = nullptr;
    XWindow box = 0;
    ScreenRect frame{};
    std::string What() const { return program + (arguments.empty() ? "" : " " + arguments[0]); }
  };
  std::vector<FirstBox> firstBoxes{{"Modulation", {}, true},
                                   {"Clarimeter", {}, true},
                                   {"Modulation", {"--instance=9"}, false},
                                   {"Clarimeter", {"--instance=9"}, false}};
  int inset = 20;
  for (FirstBox& first : firstBoxes) {
    const std::string what = first.What();
    first.started = desktop.Start(first.program, first.arguments);
    ASSERT_NE(first.started, nullptr) << what << " did not start";
    first.box = desktop.ShownFirstBox(*first.started);
    ASSERT_NE(first.box, 0u) << what << " showed no box";
    for (XWindow window : screen.WindowsOf(first.started->pid))
      ASSERT_TRUE(window == first.box || !screen.Viewable(window)) << what << " showed a window before its box";
    const ScreenRect at = screen.OuterRect(first.box);
    const ScreenRect lowerRight{large.width - at.width - inset, large.height - at.height - inset, at.width, at.height};
    ASSERT_TRUE(screen.MoveOuterUntilThere(first.box, lowerRight, kBoxLimitMs)) << what << "'s box";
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
          << first.What() << "'s box at " << ToString(screen.OuterRect(first.box)) << ", expected at "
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
  // Answered, the "no units" box lets its program show its window; the refusal ends its program.
  for (const FirstBox& first : firstBoxes) {
    EXPECT_TRUE(desktop.CloseBox(first.box)) << first.What() << "'s box";
    const bool followed = desktop::testing::WaitForBox([&] {
      if (!first.windowFollows) return !desktop.Runs(*first.started);
      const XWindow window = screen.MainWindowOf(first.started->pid);
      return window != 0 && window != first.box;
    });
    EXPECT_TRUE(followed) << first.What() << (first.windowFollows ? " showed no window" : " still runs");
  }
}

}  // namespace
}  // namespace boxes_on_a_changed_screen_test
