// The check that no control of a window lies over another and that every one is in reach: on
// windows described by hand (which pairs count, frames, parts of one control, what scrolling
// reaches) and on real widgets offscreen, read as the layout probe reads a program's windows.

#include "platform/ui/testing/LayoutCheck.h"
#include "platform/ui/testing/UiTest.h"
#include "platform/ui/testing/WidgetLayout.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QWidget>

#include <memory>

namespace {

using platform::ui::testing::LaidOutWidget;
using platform::ui::testing::LaidOutWindow;
using platform::ui::testing::LayoutFaults;
using platform::ui::testing::ScreenRect;
using Kind = LaidOutWidget::Kind;

// Roomy enough for the 400 by 300 window of the cases, so that the window itself adds no fault.
constexpr ScreenRect kScreen{0, 0, 800, 600};

// The parent is an index into the window's list of widgets, and -1 marks the window itself.
// Rectangles of nested widgets share one coordinate system; they are not relative to their parent.
// An id of 0 is given to parts and containers that are not controls in their own right.
LaidOutWidget Widget(int parent, ScreenRect rect, const char* name, int id = 1) {
  LaidOutWidget widget;
  widget.parent = parent;
  widget.id = id;
  widget.rect = rect;
  widget.name = name;
  return widget;
}

// A group box: its caption at its top-left, its box from the caption's middle down.
LaidOutWidget Group(int parent, ScreenRect rect, const char* name) {
  // For {10, 10, 200, 100} the caption becomes {18, 10, 60, 14} and the box {10, 17, 200, 93}.
  LaidOutWidget group = Widget(parent, rect, name);
  group.kind = Kind::Frame;
  group.caption = {rect.left + 8, rect.top, 60, 14};
  group.box = {rect.left, rect.top + 7, rect.width, rect.height - 7};
  return group;
}

// Puts the window at index 0, so the first widget a caller lists has index 1. Parent numbers in
// the cases count on this.
LaidOutWindow Window(std::vector<LaidOutWidget> widgets) {
  LaidOutWindow window;
  window.title = "window";
  window.widgets.push_back(Widget(-1, {0, 0, 400, 300}, "the window", 0));
  for (LaidOutWidget& widget : widgets) window.widgets.push_back(std::move(widget));
  return window;
}

// One window and the number of faults expected in it; what names the case when a check fails.
struct Case {
  const char* what;
  LaidOutWindow window;
  size_t faults;
};

TEST(LayoutCheck, NamesEachControlOverAnotherOnceAndLetsFramesHoldTheirs) {
  const ScreenRect group{10, 10, 200, 100};
  // With neither caption nor box set, there is nothing for the control placed on it to collide
  // with.
  LaidOutWidget slot = Widget(0, {300, 0, 50, 20}, "slot", 0);
  slot.kind = Kind::Frame;  // a tool bar's place for a control: draws nothing
  LaidOutWidget panel = Widget(0, {0, 150, 200, 100}, "panel");
  panel.kind = Kind::Frame;  // a static framing a display
  // The box fills the whole rectangle, so the label and slider lying inside it are no fault
  // against the panel; their overlap with each other is.
  panel.box = panel.rect;
  // Right and bottom edges are exclusive: a spans x 10 to 60, so a neighbour at 40 overlaps and
  // one at 60 only touches. The control across the group's box reaches x 230, past the box's edge
  // at 210. Parts with id 0 under a control may cover each other, whereas controls with ids under
  // a container may not. For left and right, their children a and b overlap too, but one fault
  // covers it all.
  const Case cases[] = {
      {"siblings over each other", Window({Widget(0, {10, 10, 50, 20}, "a"), Widget(0, {40, 15, 50, 20}, "b")}), 1},
      {"siblings edge to edge", Window({Widget(0, {10, 10, 50, 20}, "a"), Widget(0, {60, 10, 50, 20}, "b")}), 0},
      {"held in a group's box", Window({Group(0, group, "group"), Widget(0, {20, 40, 50, 20}, "in")}), 0},
      {"across a group's box", Window({Group(0, group, "group"), Widget(0, {180, 40, 50, 20}, "across")}), 1},
      {"over a group's caption", Window({Group(0, group, "group"), Widget(0, {20, 12, 50, 20}, "over")}), 1},
      {"in a group's blank margin", Window({Group(0, group, "group"), Widget(0, {100, 0, 50, 6}, "beside")}), 0},
      {"over a slot", Window({slot, Widget(0, {300, 3, 50, 20}, "held")}), 0},
      {"parts of one control",
       Window({Widget(0, {0, 0, 100, 100}, "list"), Widget(1, {0, 0, 100, 100}, "view", 0),
               Widget(1, {0, 0, 100, 100}, "icons", 0)}),
       0},
      {"controls of one container",
       Window(
           {Widget(0, {0, 0, 100, 100}, "pane", 0), Widget(1, {0, 0, 50, 50}, "a"), Widget(1, {40, 40, 50, 50}, "b")}),
       1},
      {"the outermost pair only",
       Window({Widget(0, {0, 0, 100, 100}, "left", 0), Widget(0, {50, 0, 100, 100}, "right", 0),
               Widget(1, {40, 0, 60, 60}, "a"), Widget(2, {50, 0, 60, 60}, "b")}),
       1},
      {"cousins in a frame",
       Window({panel, Widget(1, {10, 160, 50, 20}, "label"), Widget(0, {20, 165, 50, 20}, "slider")}), 1},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> faults = LayoutFaults(c.window, kScreen);
    // Joins the fault texts so that a wrong count shows which pairs were reported.
    std::string named;
    for (const std::string& fault : faults) named += "\n  " + fault;
    EXPECT_EQ(faults.size(), c.faults) << c.what << named;
  }
}

TEST(LayoutCheck, AControlIsInReachInsideTheWindowOrAsFarAsItsScrollBarsReach) {
  // Shows y 50 to 150, while its reach runs to y 450. The far button ends at 440 and can be
  // scrolled into view; the one beyond starts at 520 and cannot.
  LaidOutWidget viewport = Widget(0, {0, 50, 200, 100}, "viewport", 0);
  viewport.kind = Kind::Viewport;
  viewport.reach = {0, 50, 200, 400};  // scrolled to its top, 300 pixels further down
  // The corner control ends exactly at 400 by 300 and still counts as inside; the cut one runs to
  // x 430.
  const Case cases[] = {
      {"inside the window", Window({Widget(0, {350, 250, 50, 50}, "corner")}), 0},
      {"past the window's edge", Window({Widget(0, {380, 250, 50, 20}, "cut")}), 1},
      {"scrolled out of sight",
       Window({viewport, Widget(1, {0, 50, 200, 400}, "content", 0), Widget(2, {10, 420, 50, 20}, "far")}), 0},
      {"past what scrolling reaches",
       Window({viewport, Widget(1, {0, 50, 200, 500}, "content", 0), Widget(2, {10, 520, 50, 20}, "beyond")}), 1},
  };
  for (const Case& c : cases) EXPECT_EQ(LayoutFaults(c.window, kScreen).size(), c.faults) << c.what;
  // No widgets but the window itself, whose width of 400 exceeds the screen's 300.
  EXPECT_EQ(LayoutFaults(Window({}), {0, 0, 300, 300}).size(), 1u) << "a window larger than the screen";
}

TEST(LayoutCheck, LayoutsComeBackAsTheyWereWrittenAndAHalfWrittenOneIsRefused) {
  // Quotes and spaces in the names test that the written form keeps them apart from its own
  // separators.
  LaidOutWindow window = Window({Group(0, {10, 10, 200, 100}, "group \"name\""), Widget(0, {1, 2, 3, 4}, "a b c")});
  window.title = "a title";
  // Written twice, so that checking the second copy also shows that reading the first one stopped
  // at the right place.
  const std::string text = platform::ui::testing::Serialize({window, window});
  const auto read = platform::ui::testing::ParseLayouts(text);
  ASSERT_TRUE(read);
  ASSERT_EQ(read->size(), 2u);
  EXPECT_EQ((*read)[1].title, "a title");
  // The window, the group and the plain widget, in that order, so the group is at index 1.
  ASSERT_EQ((*read)[1].widgets.size(), 3u);
  EXPECT_TRUE((*read)[1].widgets[1].caption == window.widgets[1].caption);
  EXPECT_EQ((*read)[1].widgets[1].kind, Kind::Frame);
  EXPECT_EQ((*read)[1].widgets[2].name, "a b c");
  // Text cut off in the middle has to give no result at all, not the windows read up to there.
  EXPECT_FALSE(platform::ui::testing::ParseLayouts(text.substr(0, text.size() / 2)));
}

// Real widgets read as the probe reads them: a group box's caption and box as the style draws
// them, an empty static as a frame, a scroll area's reach.
TEST(LayoutCheck, RealWidgetsAreReadAsTheStyleDrawsThem) {
  platform::ui::testing::TestApplication();
  QWidget window;
  window.resize(400, 300);
  auto* group = new QGroupBox("Group", &window);
  group->setGeometry(10, 10, 200, 120);
  auto* button = new QPushButton("Button", &window);
  window.show();
  // Moves the one button and reads the whole layout afresh each time, so a result depends on
  // everything added to the window so far. The screen of 4000 by 4000 keeps the window's own size
  // out of the count.
  const auto faultsWithButtonAt = [&](int x, int y) {
    button->setGeometry(x, y, 60, 24);
    return LayoutFaults(platform::ui::testing::LayoutOf(&window), {0, 0, 4000, 4000}).size();
  };
  EXPECT_EQ(faultsWithButtonAt(20, 60), 0u) << "inside the box";
  EXPECT_EQ(faultsWithButtonAt(20, 12), 1u) << "over the caption";
  // The button spans x 180 to 240 and the group ends at 210.
  EXPECT_EQ(faultsWithButtonAt(180, 60), 1u) << "across the box's edge";
  EXPECT_EQ(faultsWithButtonAt(250, 60), 0u) << "beside the group";

  auto* panel = new QLabel(&window);  // no text: frames what lies inside it
  panel->setGeometry(220, 150, 170, 140);
  // A child added after its window was shown stays hidden until it is shown itself.
  panel->show();
  EXPECT_EQ(faultsWithButtonAt(250, 200), 0u) << "held by an empty static";

  auto* area = new QScrollArea(&window);
  area->setGeometry(10, 150, 200, 100);
  // Made without a parent because setWidget hands it to the scroll area, which then owns it.
  auto* content = new QWidget;
  content->resize(180, 400);
  auto* far = new QPushButton("Far", content);
  // The area is 100 high and the button starts at 350 within the content, so it comes into view
  // only by scrolling.
  far->setGeometry(10, 350, 60, 24);
  area->setWidget(content);
  area->show();
  // The button goes back beside the group, where it caused no fault before, so any fault now would
  // come from the scroll area.
  EXPECT_EQ(faultsWithButtonAt(250, 60), 0u) << "reached by scrolling";
  // The content stays as it was; only the means to scroll to it goes, and that alone makes the far
  // button a fault.
  area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(faultsWithButtonAt(250, 60), 1u) << "no scroll bar reaches it";
}

}  // namespace
