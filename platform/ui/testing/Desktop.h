#pragma once
// The X desktop as a user meets it, for tests run under a window manager
// (scripts/with-xvfb.sh --window-manager): the frames the manager puts round top-level
// windows, moving and sizing them as a user drags them, which window is active, and keys
// typed through the X server into whatever has the focus. Windows are X window ids (a
// widget's winId(), or found by the process that owns them), so programs in other processes
// are tested the same way as widgets of the test's own.
//
// A request to the window manager only asks: the tests poll with WaitFor, which pumps the
// caller's own event loop (if it has one) between looks. A request may go by unseen on a
// loaded desktop (the manager starved of the processor, the program placing or activating
// its window once more meanwhile), so what a test needs done it asks for again until it is
// so: AskUntil, and the requests' "Until" forms.

#include <sys/types.h>

#include <cstdint>

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace platform::ui::testing {

// A rectangle on the screen: left and top of its outer edge, width and height.
struct ScreenRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool operator==(const ScreenRect&) const = default;
};
std::string ToString(const ScreenRect& rect);
// As a failed comparison shows it.
void PrintTo(const ScreenRect& rect, std::ostream* out);

// Where a box of `width` x `height` (its frame) opens over the frame `owner`: centred over it,
// as near as `screen` holds it whole.
ScreenRect CentredOver(const ScreenRect& owner, int width, int height, const ScreenRect& screen);
// Whether `inner` lies whole inside `outer`.
inline bool Inside(const ScreenRect& inner, const ScreenRect& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.left + inner.width <= outer.left + outer.width &&
         inner.top + inner.height <= outer.top + outer.height;
}

// What the window manager's frame adds round a client window on each side.
struct FrameExtents {
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;
};

using XWindow = unsigned long;

class Desktop {
 public:
  // Connects to $DISPLAY; Connected() says whether that worked.
  Desktop();
  ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  bool Connected() const;
  // Whether a window manager (one that names its check window on the root) runs.
  bool WindowManagerRunning() const;
  // The window manager's process as it names itself (openbox does), 0 when it does not: a
  // test holds it still to see what a program does before the manager has answered.
  pid_t WindowManagerPid() const;
  // The screen as it is now (its size may change while the test runs).
  ScreenRect Screen() const;
  // Makes the screen `width` x `height` while the windows stay, as when a monitor is
  // unplugged or a projector takes over: the X server's size and its output's mode, through
  // RandR. The server keeps a mode added so until it ends. A virtual server takes no size
  // larger than the one it started with; false when the server did not take it.
  bool SetScreenSize(int width, int height);
  // Splits the screen into monitors, as several monitors side by side show one screen (RandR
  // monitors: the first takes the server's output, the others none); the server keeps them
  // until it ends. The window manager and programs started after it learn them; false when
  // the server did not take them.
  bool SetMonitors(const std::vector<ScreenRect>& monitors);

  // The top-level windows the manager manages, in the order they were mapped; those of one
  // process (by _NET_WM_PID); the one with a title (exact).
  std::vector<XWindow> ManagedWindows() const;
  std::vector<XWindow> WindowsOf(pid_t pid) const;
  // The top-level windows of a process that the manager has not taken in: hidden ones, and one
  // the program asked to show while the manager has not answered yet.
  std::vector<XWindow> UnmanagedWindowsOf(pid_t pid) const;
  // The pop-up menus a process shows now: its unmanaged windows, mapped, that name
  // themselves a menu (a context menu, a button's or a bar's drop-down menu).
  std::vector<XWindow> MenusOf(pid_t pid) const;
  XWindow WindowTitled(const std::string& title) const;
  std::string Title(XWindow window) const;
  // The window this one is transient for (its owner), or 0.
  XWindow TransientFor(XWindow window) const;
  // A program's own top-level window once the manager shows it framed: not a box it owns (a
  // dialog with no owner is transient for a group leader nobody sees); 0 while there is none.
  XWindow MainWindowOf(pid_t pid) const;
  // The managed windows from the bottom of the stack to its top, as the manager stacks them;
  // whether `upper` is above `lower` in it (false when either is not managed).
  std::vector<XWindow> StackingOrder() const;
  bool IsAbove(XWindow upper, XWindow lower) const;
  // Whether it is shown (mapped) now.
  bool Viewable(XWindow window) const;
  // Whether the manager has taken it up, framed it and shows it: what a test waits for before
  // it looks at or moves a window it just showed.
  bool Framed(XWindow window) const;

  // The client area on the screen, the frame's extents, and the frame's outer rectangle (as
  // a user sees the window, title bar included). A window the manager has not framed yet has
  // no extents.
  ScreenRect ClientRect(XWindow window) const;
  FrameExtents Extents(XWindow window) const;
  bool HasExtents(XWindow window) const;
  ScreenRect OuterRect(XWindow window) const;
  // The window manager's frame round the window as the X server holds it at this moment, what
  // the screen shows: read from the frame window alone, never pieced together from the client
  // and extents that change one after the other as the manager maximises or restores it. The
  // client's own rectangle when nothing frames it.
  ScreenRect ShownFrame(XWindow window) const;

  // Asks the manager to put the frame's outer rectangle at `outer`, as a user's drag of the
  // title bar and of an edge would.
  void MoveOuter(XWindow window, const ScreenRect& outer);
  // Another program's move of the window, as a configure request names it (xdotool's
  // windowmove): the manager reads (x, y) as the place of the reference point the window
  // itself names (its gravity), the frame's outer corner or the client area's.
  void RequestMove(XWindow window, int x, int y);
  // Drags the window by its title bar with the pointer, as a user does: pressed on the title
  // bar, moved by (dx, dy) in small steps, and let go there once the frame has started to come
  // with the pointer (false when it had not after `limitMs`; it is let go all the same).
  bool DragTitleBar(XWindow window, int dx, int dy, int limitMs = 60000, const std::function<void()>& pump = {});
  // Asks the manager to maximise the window, or to give a maximised one its normal frame
  // back, as the maximise button of its title bar does; whether it is maximised now.
  void Maximize(XWindow window, bool maximize);
  bool Maximized(XWindow window) const;
  // The same in one direction only, as the maximise button's other mouse buttons do in
  // openbox: across (horizontally) or down (vertically); whether it is maximised so.
  enum class Direction { Across, Down };
  void Maximize(XWindow window, bool maximize, Direction direction);
  bool Maximized(XWindow window, Direction direction) const;
  // What the window manager says first as it gives a maximised window its normal frame back,
  // and sends apart from the frame itself when it is held up between the two (a loaded
  // desktop): the window's state no longer maximised either way, and the margins `normal` of
  // the frame it will put round it. Said here while the manager is held still, so that the
  // program hears it before any frame; the manager, let go on, knows nothing of it.
  void SayNoLongerMaximised(XWindow window, const FrameExtents& normal);

  // The actions the manager allows on the window, by name ("_NET_WM_ACTION_MAXIMIZE_HORZ",
  // "_NET_WM_ACTION_MINIMIZE", ...), as its title bar's buttons and menu offer them.
  std::vector<std::string> AllowedActions(XWindow window) const;
  bool Allows(XWindow window, const std::string& action) const;
  // The title-bar buttons the window itself asks the manager for (its Motif hints, which
  // most managers follow; a window without them asks for every button).
  struct Buttons {
    bool minimise = true;
    bool maximise = true;
  };
  Buttons AskedButtons(XWindow window) const;

  // Asks the manager to activate the window, as a click on its title bar does.
  void Activate(XWindow window);
  XWindow ActiveWindow() const;
  // The window that has the keyboard focus (a top-level's client or a child of it).
  XWindow FocusWindow() const;
  // Asks the manager to close the window, as its close box does.
  void Close(XWindow window);

  // The requests above asked again until they are done, as a user drags or clicks again: the
  // frame at `outer` and resting there, the window active, maximised or given its normal
  // frame back. False when it is still not so after `limitMs`.
  bool MoveOuterUntilThere(XWindow window, const ScreenRect& outer, int limitMs = 60000,
                           const std::function<void()>& pump = {});
  bool ActivateUntilActive(XWindow window, int limitMs = 60000, const std::function<void()>& pump = {});
  bool MaximizeUntilDone(XWindow window, bool maximize, int limitMs = 60000, const std::function<void()>& pump = {});

  // Types a key through the X server (XTest), pressed and released, into whatever has the
  // focus: a key name as X knows it ("Escape", "Return", "KP_Enter", "Tab", "a", "F4"),
  // with modifiers held ("Alt_L", "Control_L", "Shift_L").
  void TypeKey(const std::string& key, const std::vector<std::string>& modifiers = {});
  void TypeText(const std::string& text);
  // Clicks a mouse button at a point of the screen.
  void Click(int x, int y, int button = 1);

  // Sends what was asked and waits until the server has done it.
  void Sync() const;

  // Whether the program that owns the window answers the window manager's ping within the
  // limit: it has then taken in every event the window had before the ping.
  bool Answers(XWindow window, int limitMs) const;

  // What the screen shows in the rectangle, as a user sees it (the windows of every program
  // and what OpenGL drew into them): 0xRRGGBB, row after row; empty when it cannot be read.
  std::vector<uint32_t> Pixels(const ScreenRect& rect) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Looks at `condition` until it holds or `limitMs` passes; between looks runs `pump` (the
// caller's event loop, when the windows looked at are its own) or sleeps briefly. The limit
// only keeps a broken test from hanging.
bool WaitFor(const std::function<bool()>& condition, int limitMs = 60000,
             const std::function<void()>& pump = {});

// Asks with `ask`, and again every `againMs`, until `done` holds (looked at as WaitFor looks):
// for what another process may let go by unseen. False once `limitMs` has passed.
bool AskUntil(const std::function<void()>& ask, const std::function<bool()>& done, int limitMs = 60000,
              const std::function<void()>& pump = {}, int againMs = 2000);

// A condition that holds once `condition` has held at every look for `ms` on end: a frame
// that has come to rest where it was asked, not one passing through on the way elsewhere.
std::function<bool()> HeldFor(std::function<bool()> condition, int ms);

// Stops the X client of process `pid` (`stop` stops it and waits until it has; when empty,
// SIGSTOP and a wait until every thread has stopped). A client stopped while it has the X server to itself (a window
// manager grabs it to take in or let go of a window, a toolkit for some of its requests) would leave every other client
// waiting without end, new connections too: the display is asked, on a connection of the hold's own, whether it still
// answers (twice: a request the client sent just before it stopped may still wait in the server's queue), and a client
// caught so is let go on and stopped again. After a few tries it is left running and the result is false: the test then
// sees a client that runs, never a display that hangs.
bool HoldClientStill(pid_t pid, const std::function<bool(pid_t)>& stop = {});

// The window manager of `pid` held still (HoldClientStill) while this lives, and let go on
// again however the test goes on. A pid of 0 (a manager that names no process) holds nothing.
// It is held once it takes requests: a manager held in its own start (it names itself the
// display's manager before its event loop runs) takes in no window mapped meanwhile.
class WindowManagerHeld {
 public:
  explicit WindowManagerHeld(pid_t pid);
  ~WindowManagerHeld();
  WindowManagerHeld(const WindowManagerHeld&) = delete;
  WindowManagerHeld& operator=(const WindowManagerHeld&) = delete;

  bool Held() const { return held_; }

 private:
  pid_t pid_;
  bool held_ = false;
};

}  // namespace platform::ui::testing
