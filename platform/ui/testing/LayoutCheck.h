#pragma once
// Whether a window's controls lie where a user can use them: no control over another, and
// every control inside the window or reachable by scrolling. A window is looked at as a list
// of its shown widgets with their rectangles on the screen, read from a widget of this
// process (WidgetLayout.h) or from a real program through the layout probe
// (ProgramLayouts.h), so one check serves widget tests and programs run whole.
//
// Two widgets are compared when neither holds the other, siblings and cousins alike, each as
// much of it as shows through its parents below the two's nearest common parent; the parts of
// one control (the widgets inside a control that holds no other control) are its own affair.
// A frame (a group box, a tab row, a static that frames a display) draws only its caption and
// its box: it may hold controls wholly inside its box, clear of its caption, and others may
// lie in its blank margin; one reaching across its box's edge or over its caption is over it.
// An overlap is named once, for the outermost pair of widgets that overlap.

#include "platform/ui/testing/Desktop.h"

#include <optional>
#include <string>
#include <vector>

namespace platform::ui::testing {

struct LaidOutWidget {
  enum class Kind {
    Control,   // anything drawn: a control, a bar, a pane, a container
    Frame,     // frames controls that lie inside it, clear of its caption
    Viewport,  // shows part of what it holds: the rest is reached by scrolling
  };
  int parent = -1;  // index of its parent in the window's list; -1 for the window itself
  int id = 0;       // a control's id; 0 for a part of a control, a bar's pane, a container
  Kind kind = Kind::Control;
  ScreenRect rect;     // on the screen
  ScreenRect caption;  // a frame's caption (a group box's title, a tab row's tabs)
  ScreenRect box;      // a frame's box, which holds the controls it frames
  ScreenRect reach;    // a viewport's content as far as its scroll bars reach, where it lies now
  std::string name;    // how a failure names it: its class, id and text
};

struct LaidOutWindow {
  std::string title;
  // The window's client area first, then every shown widget after its parent.
  std::vector<LaidOutWidget> widgets;
};

// One line per widget: the probe writes it, the tests read it back.
std::string Serialize(const std::vector<LaidOutWindow>& windows);
std::optional<std::vector<LaidOutWindow>> ParseLayouts(const std::string& text);

// What a user would find wrong in the window on a screen of this size, one line each: two
// controls over each other, a control out of reach, a window larger than the screen.
std::vector<std::string> LayoutFaults(const LaidOutWindow& window, const ScreenRect& screen);

// The window's widgets whose name holds `part` (for tests that look at one control).
std::vector<const LaidOutWidget*> WidgetsNamed(const LaidOutWindow& window, const std::string& part);

}  // namespace platform::ui::testing
