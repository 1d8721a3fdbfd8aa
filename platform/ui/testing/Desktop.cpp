/*
 * Drives and inspects an X desktop from a test process: it reads what the window manager and
 * programs publish as window properties, asks the manager for changes by client messages to the
 * root window, and plays keys and pointer moves through XTest. The manager acts on a message in
 * its own time, so a plain request returns before its effect; the waiting forms pair the request
 * with a condition in AskUntil, which repeats it up to a limit. The last part stops a client with
 * SIGSTOP, making sure that it does not keep the server grabbed.
 */
#include "platform/ui/testing/Desktop.h"

#include "platform/kernel/RunState.h"
#include "platform/ui/testing/XcbReplyWithin.h"

#include <poll.h>
#include <signal.h>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <thread>

namespace platform::ui::testing {

namespace {

// A window looked at may go at any moment (a program ends, a dialog closes): its errors are
// answers, not faults of the test process.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

// How long a frame stays where it was moved before the move counts as done: longer than a
// program's own placement of its window, asked just before, takes to come through.
constexpr int kRestMs = 1000;

}  // namespace

std::string ToString(const ScreenRect& rect) {
  std::ostringstream text;
  text << rect.left << "," << rect.top << " " << rect.width << "x" << rect.height;
  return text.str();
}

void PrintTo(const ScreenRect& rect, std::ostream* out) { *out << ToString(rect); }

// The start is capped so that the box ends within the screen, then raised to the screen's start,
// which wins when the box is larger than the screen. On a screen from 0 to 1000, a 300 wide box
// over an owner at 900, 200 wide, would start at 850 and is put at 700; a 1200 wide box starts at
// 0.
ScreenRect CentredOver(const ScreenRect& owner, int width, int height, const ScreenRect& screen) {
  const auto centred = [](int start, int length, int size, int screenStart, int screenLength) {
    return std::max(screenStart, std::min(start + (length - size) / 2, screenStart + screenLength - size));
  };
  return {centred(owner.left, owner.width, width, screen.left, screen.width),
          centred(owner.top, owner.height, height, screen.top, screen.height), width, height};
}

// The Xlib side of Desktop. Its methods use `display` as it is, so they need an open connection.
struct Desktop::State {
  Display* display = nullptr;
  Window root = 0;

  // False makes the atom when the server does not know the name yet, so callers need no case for a
  // missing one.
  Atom Intern(const char* name) const { return XInternAtom(display, name, False); }

  // A property of 32-bit items (windows, cardinals); empty when the window has none.
  std::vector<unsigned long> Longs(Window window, const char* name, Atom type) const {
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    // Xlib hands over 32-bit items as an array of C longs, 8 bytes each on a 64-bit machine, which
    // is why they are read as unsigned long. A property of another type than the one asked for
    // comes back without items, so the list stays empty. At most 4096 items are read.
    if (XGetWindowProperty(display, window, Intern(name), 0, 4096, False, type, &actualType, &format, &count,
                           &after, &data) == Success &&
        data != nullptr && format == 32) {
      const auto* items = reinterpret_cast<const unsigned long*>(data);
      values.assign(items, items + count);
    }
    if (data != nullptr) XFree(data);
    return values;
  }

  std::string Utf8(Window window, const char* name) const {
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string text;
    // Any type is taken, as a title may be stored as UTF8_STRING or as STRING; the bytes are
    // copied without conversion. The length counts 32-bit units, so 4096 of them allow 16384
    // bytes.
    if (XGetWindowProperty(display, window, Intern(name), 0, 4096, False, AnyPropertyType, &actualType, &format,
                           &count, &after, &data) == Success &&
        data != nullptr && format == 8) {
      text.assign(reinterpret_cast<const char*>(data), count);
    }
    if (data != nullptr) XFree(data);
    return text;
  }

  // Sends a request about `window` in the way the window manager specification (EWMH) asks: to the
  // root window, with the two substructure masks, so that the manager receives it. The message has
  // five slots: items past the fifth are dropped, and slots not given stay zero.
  void SendToRoot(Window window, const char* message, std::vector<long> items) const {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = Intern(message);
    event.xclient.format = 32;
    for (size_t i = 0; i < items.size() && i < 5; ++i) event.xclient.data.l[i] = items[i];
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    // This only sends the request out. The manager handles it later, so a caller that needs the
    // effect has to wait for it.
    XFlush(display);
  }
};

Desktop::Desktop() : state_(std::make_unique<State>()) {
  // The handler holds for the whole process, not just this connection. Xlib's default one would
  // end the test process at the first request about a window that has gone.
  XSetErrorHandler(IgnoreErrors);
  state_->display = XOpenDisplay(nullptr);
  if (state_->display == nullptr) return;
  state_->root = DefaultRootWindow(state_->display);
  // A key typed here is pressed and released at once; on a loaded machine the server may
  // still take longer than the repeat delay between the two and type it twice. The display
  // is the test run's own: no key of it repeats.
  XAutoRepeatOff(state_->display);
  // Waits until the server has turned the repeat off, before the first key can be typed.
  XSync(state_->display, False);
}

Desktop::~Desktop() {
  if (state_->display != nullptr) XCloseDisplay(state_->display);
}

bool Desktop::Connected() const { return state_->display != nullptr; }

// Judged by the property that a manager following EWMH sets on the root window.
bool Desktop::WindowManagerRunning() const {
  return Connected() && !state_->Longs(state_->root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty();
}

pid_t Desktop::WindowManagerPid() const {
  if (!Connected()) return 0;
  // Openbox publishes this property; under a manager that does not, the answer is 0.
  const std::vector<unsigned long> pid = state_->Longs(state_->root, "_OPENBOX_PID", XA_CARDINAL);
  return pid.empty() ? 0 : pid_t(pid.front());
}

ScreenRect Desktop::Screen() const {
  if (!Connected()) return {};
  // Asked of the server: the connection's own record is of the size the screen had when it
  // connected.
  Window root = 0;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  if (!XGetGeometry(state_->display, state_->root, &root, &x, &y, &width, &height, &border, &depth)) return {};
  return {0, 0, int(width), int(height)};
}

// Sets the size through RandR on the first output and the first CRTC: finds or makes a mode of
// that size, then changes the screen and the CRTC in turn. True only when the CRTC took the mode
// and the server then reports exactly the size asked for.
bool Desktop::SetScreenSize(int width, int height) {
  // A connection of its own whose resources outlive it: a mode a client adds goes with the
  // client, and the output would fall back to the size it had.
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  XSetCloseDownMode(display, RetainPermanent);
  const Window root = DefaultRootWindow(display);
  XRRScreenResources* resources = XRRGetScreenResources(display, root);
  bool done = false;
  if (resources && resources->noutput > 0 && resources->ncrtc > 0) {
    const RROutput output = resources->outputs[0];
    const RRCrtc crtc = resources->crtcs[0];
    RRMode mode = 0;
    // A mode of this size that the server already lists, such as one left by an earlier call, is
    // used again rather than made a second time under the same name.
    for (int i = 0; i < resources->nmode; ++i)
      if (int(resources->modes[i].width) == width && int(resources->modes[i].height) == height)
        mode = resources->modes[i].id;
    if (!mode) {
      std::string name = std::to_string(width) + "x" + std::to_string(height);
      XRRModeInfo info{};
      info.width = unsigned(width);
      info.height = unsigned(height);
      info.name = name.data();
      info.nameLength = unsigned(name.size());
      mode = XRRCreateMode(display, root, &info);
      XRRAddOutputMode(display, output, mode);
    }
    // The output's mode lies within the screen at every step: a screen that grows grows
    // first, one that shrinks shrinks last.
    const ScreenRect before = Screen();
    const bool grows = width > before.width || height > before.height;
    // Millimetres at 96 dots per inch.
    const auto grow = [&] { XRRSetScreenSize(display, root, width, height, width * 254 / 960, height * 254 / 960); };
    if (grows) grow();
    // Read for the rotation, which the new configuration keeps. Without this record the CRTC is
    // left alone and the call returns false.
    XRRCrtcInfo* crtcInfo = XRRGetCrtcInfo(display, resources, crtc);
    RROutput outputs[] = {output};
    if (crtcInfo)
      done = XRRSetCrtcConfig(display, resources, crtc, CurrentTime, 0, 0, mode, crtcInfo->rotation, outputs, 1) ==
             RRSetConfigSuccess;
    if (crtcInfo) XRRFreeCrtcInfo(crtcInfo);
    if (!grows) grow();
    // Screen() asks on the object's other connection, and the server keeps no order between two
    // connections: the changes have to be through on this one before the size is read there.
    XSync(display, False);
  }
  if (resources) XRRFreeScreenResources(resources);
  XCloseDisplay(display);
  const ScreenRect now = Screen();
  return done && now.width == width && now.height == height;
}

// Divides the screen into RandR monitors, the first of them primary, then reads the server's list
// back. True when the list has as many monitors as were asked for and each has one of the
// rectangles asked for; their order does not matter.
bool Desktop::SetMonitors(const std::vector<ScreenRect>& monitors) {
  if (monitors.empty()) return false;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  // Keeps what this connection makes after it closes at the end of the call.
  XSetCloseDownMode(display, RetainPermanent);
  const Window root = DefaultRootWindow(display);
  XRRScreenResources* resources = XRRGetScreenResources(display, root);
  if (!resources || resources->noutput == 0) {
    if (resources) XRRFreeScreenResources(resources);
    XCloseDisplay(display);
    return false;
  }
  RROutput output = resources->outputs[0];
  for (size_t k = 0; k < monitors.size(); ++k) {
    const std::string name = "veltrane-monitor-" + std::to_string(k + 1);
    // Only the first monitor gets room for an output. RandR lets an output belong to one monitor
    // at a time, so naming it again would take it away from the first; the others are plain areas
    // of the screen.
    XRRMonitorInfo* info = XRRAllocateMonitor(display, k == 0 ? 1 : 0);
    info->name = XInternAtom(display, name.c_str(), False);
    info->primary = k == 0;
    info->x = monitors[k].left;
    info->y = monitors[k].top;
    info->width = monitors[k].width;
    info->height = monitors[k].height;
    // Millimetres at 96 dots per inch.
    info->mwidth = monitors[k].width * 254 / 960;
    // 25.4 mm to the inch, kept in whole numbers: 1080 pixels give 1080 * 254 / 960 = 285.
    info->mheight = monitors[k].height * 254 / 960;
    if (k == 0) info->outputs[0] = output;
    XRRSetMonitor(display, root, info);
    XRRFreeMonitors(info);
  }
  XRRFreeScreenResources(resources);
  XSync(display, False);
  int count = 0;
  XRRMonitorInfo* now = XRRGetMonitors(display, root, True, &count);
  bool done = count == int(monitors.size());
  for (int k = 0; done && k < count; ++k) {
    const ScreenRect got{now[k].x, now[k].y, now[k].width, now[k].height};
    done = std::find(monitors.begin(), monitors.end(), got) != monitors.end();
  }
  if (now) XRRFreeMonitors(now);
  XCloseDisplay(display);
  return done;
}

// The manager's own list, which EWMH orders by when each window was first mapped, so a search that
// returns its first match finds the oldest such window.
std::vector<XWindow> Desktop::ManagedWindows() const {
  if (!Connected()) return {};
  return state_->Longs(state_->root, "_NET_CLIENT_LIST", XA_WINDOW);
}

std::vector<XWindow> Desktop::WindowsOf(pid_t pid) const {
  std::vector<XWindow> windows;
  for (XWindow window : ManagedWindows()) {
    // The process id is what the program itself wrote on its window; a window without one belongs
    // to no process here and is left out.
    const auto owner = state_->Longs(window, "_NET_WM_PID", XA_CARDINAL);
    if (!owner.empty() && static_cast<pid_t>(owner.front()) == pid) windows.push_back(window);
  }
  return windows;
}

// Looks at the direct children of the root. A window that the manager has put into a frame is a
// child of that frame, so it is not found here, while menus and other popups that bypass the
// manager are.
std::vector<XWindow> Desktop::UnmanagedWindowsOf(pid_t pid) const {
  std::vector<XWindow> windows;
  if (!Connected()) return windows;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(state_->display, state_->root, &root, &parent, &children, &count)) return windows;
  for (unsigned i = 0; i < count; ++i) {
    const auto owner = state_->Longs(children[i], "_NET_WM_PID", XA_CARDINAL);
    if (!owner.empty() && static_cast<pid_t>(owner.front()) == pid) windows.push_back(children[i]);
  }
  if (children) XFree(children);
  return windows;
}

std::vector<XWindow> Desktop::MenusOf(pid_t pid) const {
  const Atom kinds[] = {state_->Intern("_NET_WM_WINDOW_TYPE_POPUP_MENU"),
                        state_->Intern("_NET_WM_WINDOW_TYPE_DROPDOWN_MENU")};
  std::vector<XWindow> menus;
  for (XWindow window : UnmanagedWindowsOf(pid)) {
    // A program may keep a closed menu's window, unmapped, for the next time; only those on the
    // screen count.
    if (!Viewable(window)) continue;
    for (unsigned long type : state_->Longs(window, "_NET_WM_WINDOW_TYPE", XA_ATOM))
      if (std::find(std::begin(kinds), std::end(kinds), Atom(type)) != std::end(kinds)) menus.push_back(window);
  }
  return menus;
}

XWindow Desktop::WindowTitled(const std::string& title) const {
  for (XWindow window : ManagedWindows()) {
    if (Title(window) == title) return window;
  }
  return 0;
}

std::string Desktop::Title(XWindow window) const {
  if (!Connected()) return {};
  // _NET_WM_NAME is UTF-8 by definition, so it goes before the older WM_NAME.
  std::string title = state_->Utf8(window, "_NET_WM_NAME");
  return title.empty() ? state_->Utf8(window, "WM_NAME") : title;
}

std::vector<XWindow> Desktop::StackingOrder() const {
  if (!Connected()) return {};
  return state_->Longs(state_->root, "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
}

// The manager lists windows from bottom to top, so a later place is a higher one: in the list 5,
// 9, 7, window 7 is above 5. When either window is missing from the list the answer is false,
// whichever way round it is asked.
bool Desktop::IsAbove(XWindow upper, XWindow lower) const {
  const std::vector<XWindow> stack = StackingOrder();
  const auto top = std::find(stack.begin(), stack.end(), upper);
  const auto bottom = std::find(stack.begin(), stack.end(), lower);
  return top != stack.end() && bottom != stack.end() && top > bottom;
}

XWindow Desktop::TransientFor(XWindow window) const {
  Window owner = 0;
  if (!Connected() || !XGetTransientForHint(state_->display, window, &owner)) return 0;
  return owner;
}

// The first window of the process that is not owned by another managed window, as dialogs are. An
// owner that is not managed, such as the root window, does not count as one. A window still
// waiting for its frame is passed over, so the answer may be 0 while a program starts.
XWindow Desktop::MainWindowOf(pid_t pid) const {
  const std::vector<XWindow> managed = ManagedWindows();
  for (XWindow window : WindowsOf(pid)) {
    const XWindow owner = TransientFor(window);
    const bool ownedBox = std::find(managed.begin(), managed.end(), owner) != managed.end();
    if (!ownedBox && Framed(window)) return window;
  }
  return 0;
}

// IsViewable asks that the window and all its ancestors are mapped, so one whose frame is unmapped
// does not count. One covered by other windows still does.
bool Desktop::Viewable(XWindow window) const {
  XWindowAttributes attributes{};
  return Connected() && XGetWindowAttributes(state_->display, window, &attributes) &&
         attributes.map_state == IsViewable;
}

// All three are needed: a manager may announce the extents before the window is mapped, and a
// window may be mapped before the manager has listed it.
bool Desktop::Framed(XWindow window) const {
  const auto managed = ManagedWindows();
  return std::find(managed.begin(), managed.end(), window) != managed.end() && HasExtents(window) &&
         Viewable(window);
}

ScreenRect Desktop::ClientRect(XWindow window) const {
  XWindowAttributes attributes{};
  if (!Connected() || !XGetWindowAttributes(state_->display, window, &attributes)) return {};
  int x = 0;
  int y = 0;
  Window child = 0;
  // The attributes give the position within the parent, which is the frame for a managed window,
  // so the window's origin is translated to the root to get its place on the screen.
  XTranslateCoordinates(state_->display, window, state_->root, 0, 0, &x, &y, &child);
  return {x, y, attributes.width, attributes.height};
}

bool Desktop::HasExtents(XWindow window) const {
  return Connected() && state_->Longs(window, "_NET_FRAME_EXTENTS", XA_CARDINAL).size() == 4;
}

FrameExtents Desktop::Extents(XWindow window) const {
  const auto sides = Connected() ? state_->Longs(window, "_NET_FRAME_EXTENTS", XA_CARDINAL)
                                 : std::vector<unsigned long>{};
  if (sides.size() != 4) return {};
  // The property's order is left, right, top, bottom.
  return {static_cast<int>(sides[0]), static_cast<int>(sides[1]), static_cast<int>(sides[2]),
          static_cast<int>(sides[3])};
}

// The client's rectangle widened by the extents the manager announces. A 400x300 client at 105,130
// with extents of 5 left, 5 right, 30 top and 5 bottom gives 100,100 410x335. ShownFrame measures
// the frame window itself instead.
ScreenRect Desktop::OuterRect(XWindow window) const {
  const ScreenRect client = ClientRect(window);
  const FrameExtents frame = Extents(window);
  return {client.left - frame.left, client.top - frame.top, client.width + frame.left + frame.right,
          client.height + frame.top + frame.bottom};
}

ScreenRect Desktop::ShownFrame(XWindow window) const {
  if (!Connected()) return {};
  // The frame is the client's ancestor that is a child of the root.
  Window top = window;
  for (;;) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    // The list of children comes with each step up although only the parent is wanted, and has to
    // be freed each time.
    if (!XQueryTree(state_->display, top, &root, &parent, &children, &count)) return {};
    if (children != nullptr) XFree(children);
    if (parent == root || parent == 0) break;
    top = parent;
  }
  XWindowAttributes attributes{};
  // The position is that of the border's outer corner but the size leaves the border out, so it is
  // added on both sides.
  if (!XGetWindowAttributes(state_->display, top, &attributes)) return {};
  return {attributes.x, attributes.y, attributes.width + 2 * attributes.border_width,
          attributes.height + 2 * attributes.border_width};
}

// Asks for a place and size of the whole frame. The extents must have been announced by now, as
// they are taken off to get the client size that the message carries: an outer 410x335 with 5
// left, 5 right, 30 top and 5 bottom asks for 400x300.
void Desktop::MoveOuter(XWindow window, const ScreenRect& outer) {
  if (!Connected()) return;
  const FrameExtents frame = Extents(window);
  // North-west gravity: the position is the frame's outer corner; the size is the client's.
  constexpr long kNorthWest = NorthWestGravity;
  // Bits 8 to 11 say that x, y, width and height are given; the request's source stands from bit
  // 12, where 2 means a pager.
  constexpr long kPositionAndSize = (1L << 8) | (1L << 9) | (1L << 10) | (1L << 11);
  constexpr long kFromPager = 2L << 12;
  state_->SendToRoot(window, "_NET_MOVERESIZE_WINDOW",
                     {kNorthWest | kPositionAndSize | kFromPager, outer.left, outer.top,
                      outer.width - frame.left - frame.right, outer.height - frame.top - frame.bottom});
}

// Moves the window with a plain X request, as a program moves its own. For a managed window the
// server passes this on to the manager, which decides where the window goes.
void Desktop::RequestMove(XWindow window, int x, int y) {
  if (!Connected()) return;
  XMoveWindow(state_->display, window, x, y);
  XFlush(state_->display);
}

// Presses the left button on the title, moves the pointer by dx, dy and lets go. True once the
// frame has left its first place, which does not say that it moved by the whole distance: a caller
// that needs the end position has to read it.
bool Desktop::DragTitleBar(XWindow window, int dx, int dy, int limitMs, const std::function<void()>& pump) {
  if (!Connected()) return false;
  Display* display = state_->display;
  const ScreenRect frame = OuterRect(window);
  const int title = Extents(window).top;
  // On the title itself: clear of the icon at its left and the buttons at its right.
  const int x = frame.left + frame.width / 3;
  const int y = frame.top + std::max(1, title / 2);
  const auto pointTo = [&](int px, int py) {
    XTestFakeMotionEvent(display, -1, px, py, CurrentTime);
    // Each position is taken in by the server before the next is sent.
    XSync(display, False);
  };
  pointTo(x, y);
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  XSync(display, False);
  constexpr int kSteps = 20;
  // Multiplying before dividing makes the last step land exactly on dx, dy. With dx = 50 the first
  // steps are 2, 5 and 7, the twentieth is 50.
  for (int step = 1; step <= kSteps; ++step) pointTo(x + dx * step / kSteps, y + dy * step / kSteps);
  // The manager takes a drag up once the pointer has moved on from where it was pressed, and
  // follows the pointer from then on: one that read the steps before it took the drag up has
  // the pointer moved on again, as a hand does, until the frame has started to come with it.
  // Where it ends is the manager's to say, after the last step and before the button is let go.
  const bool followed = AskUntil(
      [&] {
        // A move to where the pointer already is would give the manager no motion to see, so it
        // goes one pixel off and back.
        pointTo(x + dx + 1, y + dy + 1);
        pointTo(x + dx, y + dy);
      },
      [&] {
        const ScreenRect now = OuterRect(window);
        return now.left != frame.left || now.top != frame.top;
      },
      limitMs, pump, 200);
  // Let go whether or not the frame followed, or the button would stay down for what the test does
  // next.
  XTestFakeButtonEvent(display, 1, False, CurrentTime);
  XSync(display, False);
  return followed;
}

namespace {
constexpr long kRemove = 0;
constexpr long kAdd = 1;
constexpr long kFromPager = 2;
const char* StateName(Desktop::Direction direction) {
  return direction == Desktop::Direction::Across ? "_NET_WM_STATE_MAXIMIZED_HORZ" : "_NET_WM_STATE_MAXIMIZED_VERT";
}
}  // namespace

// Both directions go in one message, so the manager can change them together.
void Desktop::Maximize(XWindow window, bool maximize) {
  if (!Connected()) return;
  state_->SendToRoot(window, "_NET_WM_STATE",
                     {maximize ? kAdd : kRemove, long(state_->Intern("_NET_WM_STATE_MAXIMIZED_VERT")),
                      long(state_->Intern("_NET_WM_STATE_MAXIMIZED_HORZ")), kFromPager});
}

void Desktop::Maximize(XWindow window, bool maximize, Direction direction) {
  if (!Connected()) return;
  // The 0 stands for no second state.
  state_->SendToRoot(window, "_NET_WM_STATE",
                     {maximize ? kAdd : kRemove, long(state_->Intern(StateName(direction))), 0, kFromPager});
}

bool Desktop::Maximized(XWindow window) const {
  return Maximized(window, Direction::Across) && Maximized(window, Direction::Down);
}

bool Desktop::Maximized(XWindow window, Direction direction) const {
  if (!Connected()) return false;
  const auto states = state_->Longs(window, "_NET_WM_STATE", XA_ATOM);
  return std::find(states.begin(), states.end(), state_->Intern(StateName(direction))) != states.end();
}

// Writes on the window what a manager would announce after a restore, without asking the manager:
// the window's size and the manager's own record stay as they were. The states other than the two
// maximised ones are kept, and the extents are written after the states.
void Desktop::SayNoLongerMaximised(XWindow window, const FrameExtents& normal) {
  if (!Connected()) return;
  std::vector<unsigned long> states = state_->Longs(window, "_NET_WM_STATE", XA_ATOM);
  std::erase_if(states, [&](unsigned long atom) {
    return atom == state_->Intern(StateName(Direction::Across)) || atom == state_->Intern(StateName(Direction::Down));
  });
  // Format 32 makes Xlib read an array of longs, which the vector holds. An empty list is written
  // as an empty property.
  XChangeProperty(state_->display, window, state_->Intern("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(states.data()), int(states.size()));
  const unsigned long sides[] = {static_cast<unsigned long>(normal.left), static_cast<unsigned long>(normal.right),
                                 static_cast<unsigned long>(normal.top), static_cast<unsigned long>(normal.bottom)};
  XChangeProperty(state_->display, window, state_->Intern("_NET_FRAME_EXTENTS"), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(sides), 4);
  XSync(state_->display, False);
}

std::vector<std::string> Desktop::AllowedActions(XWindow window) const {
  std::vector<std::string> names;
  if (!Connected()) return names;
  for (unsigned long atom : state_->Longs(window, "_NET_WM_ALLOWED_ACTIONS", XA_ATOM)) {
    // Gives null when the atom cannot be named; such an action is left out.
    char* name = XGetAtomName(state_->display, Atom(atom));
    if (name != nullptr) names.emplace_back(name);
    if (name != nullptr) XFree(name);
  }
  return names;
}

bool Desktop::Allows(XWindow window, const std::string& action) const {
  const std::vector<std::string> actions = AllowedActions(window);
  return std::find(actions.begin(), actions.end(), action) != actions.end();
}

Desktop::Buttons Desktop::AskedButtons(XWindow window) const {
  // Flags, functions, decorations: a function or decoration is asked for when its bit is
  // set, or, with the "all" bit set, when its bit is clear.
  const auto hints =
      Connected() ? state_->Longs(window, "_MOTIF_WM_HINTS", AnyPropertyType) : std::vector<unsigned long>{};
  if (hints.size() < 3) return {};
  constexpr unsigned long kFunctionsGiven = 1, kDecorationsGiven = 2, kAll = 1;
  constexpr unsigned long kMinimiseFunction = 8, kMaximiseFunction = 16;
  constexpr unsigned long kMinimiseDecoration = 32, kMaximiseDecoration = 64;
  // A group of hints that the flags do not mark as given restricts nothing. With functions = 17
  // (all, 16) maximise is taken away and minimise stays; with functions = 8 only minimise is asked
  // for.
  auto asked = [](unsigned long given, unsigned long bits, unsigned long bit) {
    if (!given) return true;
    return (bits & kAll) ? !(bits & bit) : (bits & bit) != 0;
  };
  const unsigned long functions = hints[1], decorations = hints[2];
  const bool functionsGiven = hints[0] & kFunctionsGiven, decorationsGiven = hints[0] & kDecorationsGiven;
  // A button counts only when both its function and its decoration are asked for.
  return {
      asked(functionsGiven, functions, kMinimiseFunction) && asked(decorationsGiven, decorations, kMinimiseDecoration),
      asked(functionsGiven, functions, kMaximiseFunction) && asked(decorationsGiven, decorations, kMaximiseDecoration)};
}

void Desktop::Activate(XWindow window) {
  if (!Connected()) return;
  constexpr long kFromPager = 2;
  // The source says pager, a request made for the user: a manager may refuse one marked as an
  // application's own, to keep programs from taking the focus.
  state_->SendToRoot(window, "_NET_ACTIVE_WINDOW", {kFromPager, CurrentTime, 0});
}

// The window that the manager announces as active. FocusWindow asks the server who gets the keys,
// which may be another window, such as a child of the active one.
XWindow Desktop::ActiveWindow() const {
  if (!Connected()) return 0;
  const auto active = state_->Longs(state_->root, "_NET_ACTIVE_WINDOW", XA_WINDOW);
  return active.empty() ? 0 : active.front();
}

XWindow Desktop::FocusWindow() const {
  if (!Connected()) return 0;
  Window focus = 0;
  int revert = 0;
  // Besides a window, the server may name None (0) or PointerRoot (1) here.
  XGetInputFocus(state_->display, &focus, &revert);
  return focus;
}

void Desktop::Close(XWindow window) {
  if (!Connected()) return;
  constexpr long kFromPager = 2;
  // The time comes first and the source second, the other way round than in Activate. The manager
  // passes the wish on to a program that takes part in WM_DELETE_WINDOW, so the program may still
  // ask the user or stay open.
  state_->SendToRoot(window, "_NET_CLOSE_WINDOW", {CurrentTime, kFromPager});
}

bool Desktop::MoveOuterUntilThere(XWindow window, const ScreenRect& outer, int limitMs,
                                  const std::function<void()>& pump) {
  // HeldFor keeps its start time between calls, so the rest is counted on across repeated requests
  // as long as the frame stays put. The limit has to be longer than kRestMs, or the call cannot
  // succeed.
  return AskUntil([&] { MoveOuter(window, outer); }, HeldFor([&] { return OuterRect(window) == outer; }, kRestMs),
                  limitMs, pump);
}

bool Desktop::ActivateUntilActive(XWindow window, int limitMs, const std::function<void()>& pump) {
  return AskUntil([&] { Activate(window); }, [&] { return ActiveWindow() == window; }, limitMs, pump);
}

bool Desktop::MaximizeUntilDone(XWindow window, bool maximize, int limitMs, const std::function<void()>& pump) {
  // The message sets or removes the state and does not toggle it, so asking again does no harm.
  return AskUntil([&] { Maximize(window, maximize); }, [&] { return Maximized(window) == maximize; }, limitMs, pump);
}

// Plays a key at the server as a keyboard would, so it reaches whichever window has the focus.
// Names are X keysym names such as Return or Shift_L. Only the key's code is used: "a" and "A" are
// the same key, and a capital needs Shift_L among the modifiers.
void Desktop::TypeKey(const std::string& key, const std::vector<std::string>& modifiers) {
  if (!Connected()) return;
  Display* display = state_->display;
  auto code = [display](const std::string& name) {
    return XKeysymToKeycode(display, XStringToKeysym(name.c_str()));
  };
  for (const auto& modifier : modifiers) XTestFakeKeyEvent(display, code(modifier), True, CurrentTime);
  XTestFakeKeyEvent(display, code(key), True, CurrentTime);
  XTestFakeKeyEvent(display, code(key), False, CurrentTime);
  // Let go in the reverse order of pressing, after the key itself.
  for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) {
    XTestFakeKeyEvent(display, code(*it), False, CurrentTime);
  }
  XSync(display, False);
}

// Meant for letters, digits, '-', '.' and spaces: letters and digits are their own keysym names,
// the other three are translated. "A-1" becomes Shift_L with A, then minus, then 1.
void Desktop::TypeText(const std::string& text) {
  for (char letter : text) {
    const std::string name = letter == '-'   ? "minus"
                             : letter == '.' ? "period"
                             : letter == ' ' ? "space"
                                             : std::string(1, letter);
    const bool upper = letter >= 'A' && letter <= 'Z';
    TypeKey(name, upper ? std::vector<std::string>{"Shift_L"} : std::vector<std::string>{});
  }
}

void Desktop::Click(int x, int y, int button) {
  if (!Connected()) return;
  Display* display = state_->display;
  // The coordinates are those of the root window, and the pointer stays there after the click.
  XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
  XTestFakeButtonEvent(display, button, True, CurrentTime);
  XTestFakeButtonEvent(display, button, False, CurrentTime);
  XSync(display, False);
}

void Desktop::Sync() const {
  // Waits until the server has handled what was sent on this connection, not until a program or
  // the manager has reacted to it.
  if (Connected()) XSync(state_->display, False);
}

std::vector<uint32_t> Desktop::Pixels(const ScreenRect& rect) const {
  std::vector<uint32_t> pixels;
  const ScreenRect screen = Screen();
  // The server refuses an image that reaches past the screen, so such a rectangle gives an empty
  // list, as does an empty one.
  if (!Connected() || rect.width <= 0 || rect.height <= 0 || rect.left < screen.left || rect.top < screen.top ||
      rect.left + rect.width > screen.left + screen.width || rect.top + rect.height > screen.top + screen.height)
    return pixels;
  XImage* image = XGetImage(state_->display, state_->root, rect.left, rect.top, unsigned(rect.width),
                            unsigned(rect.height), AllPlanes, ZPixmap);
  if (!image) return pixels;
  pixels.reserve(size_t(rect.width) * size_t(rect.height));
  // Row by row from the top left, so the pixel at x, y of the rectangle is at y * width + x. The
  // mask drops whatever lies above the lower 24 bits, which carry no colour on the usual 24-bit
  // screen.
  for (int y = 0; y < rect.height; ++y)
    for (int x = 0; x < rect.width; ++x) pixels.push_back(uint32_t(XGetPixel(image, x, y)) & 0xFFFFFFu);
  XDestroyImage(image);
  return pixels;
}

// Sends the window a _NET_WM_PING, which a program that takes part in it returns to the root
// window from its event loop. True when that very message comes back within the limit, so a
// program held in a long call does not answer.
bool Desktop::Answers(XWindow window, int limitMs) const {
  if (!Connected()) return false;
  Display* display = state_->display;
  const Atom protocols = state_->Intern("WM_PROTOCOLS");
  const Atom ping = state_->Intern("_NET_WM_PING");
  static long serial = 0;
  // A new number for each ping, so that a late answer to an earlier one is not taken for this one.
  const long stamp = ++serial;
  // The answer goes to the root window, to whoever listens for its structure.
  XSelectInput(display, state_->root, StructureNotifyMask);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = protocols;
  event.xclient.format = 32;
  event.xclient.data.l[0] = long(ping);
  event.xclient.data.l[1] = stamp;
  event.xclient.data.l[2] = long(window);
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
  bool answered = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  while (!answered && std::chrono::steady_clock::now() < deadline) {
    // XNextEvent would block without limit on an empty queue, so it is called only when an event
    // is there.
    if (!XPending(display)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    XEvent reply{};
    XNextEvent(display, &reply);
    answered = reply.type == ClientMessage && reply.xclient.message_type == protocols &&
               Atom(reply.xclient.data.l[0]) == ping && reply.xclient.data.l[1] == stamp &&
               XWindow(reply.xclient.data.l[2]) == window;
  }
  XSelectInput(display, state_->root, NoEventMask);
  XSync(display, True);  // what the root told meanwhile is nobody's
  return answered;
}

// The condition is tested before the time, so it is asked at least once even with a limit of 0. A
// given `pump` runs in place of the sleep, for a test whose own event loop has to turn while it
// waits.
bool WaitFor(const std::function<bool()>& condition, int limitMs, const std::function<void()>& pump) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (pump) {
      pump();
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  return true;
}

// Asks, waits up to `againMs` for `done`, and asks again until the limit. With a limit of 500 and
// 200 between, it asks at about 0, 200 and 400 and waits only the last 100 after that. It asks at
// least once, whatever the limit.
bool AskUntil(const std::function<void()>& ask, const std::function<bool()>& done, int limitMs,
              const std::function<void()>& pump, int againMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  for (;;) {
    ask();
    const auto now = std::chrono::steady_clock::now();
    const int wait = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count());
    if (WaitFor(done, std::min(againMs, std::max(wait, 0)), pump)) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
  }
}

// Turns a condition into one that is true only after it has held for `ms`, going by the moments it
// is asked; a false answer starts the count afresh.
std::function<bool()> HeldFor(std::function<bool()> condition, int ms) {
  // Shared, as std::function may be copied: all copies then count from the same moment.
  auto since = std::make_shared<std::optional<std::chrono::steady_clock::time_point>>();
  return [condition = std::move(condition), ms, since] {
    if (!condition()) {
      since->reset();
      return false;
    }
    const auto now = std::chrono::steady_clock::now();
    if (!*since) *since = now;
    return now - **since >= std::chrono::milliseconds(ms);
  };
}

namespace {

// Whether the display answers a question asked now on `connection` within `limitMs`.
bool DisplayAnswersWithin(xcb_connection_t* connection, int limitMs) {
  // Who has the focus does not matter; the request is a small one that needs a reply.
  return XcbReplyWithin<xcb_get_input_focus_reply_t>(connection, xcb_get_input_focus(connection).sequence, limitMs) !=
         nullptr;
}

// SIGSTOP only asks: a client goes on for a moment after it is sent (and may send a request
// then). Stopped once every thread is.
bool StopAndWait(pid_t pid) {
  return kill(pid, SIGSTOP) == 0 && WaitFor([&] { return platform::EveryThreadStopped(pid); });
}

// Whether the display still answers others, asked twice: a request the client wrote just
// before it stopped (a grab, say) may still wait in the server's queue when the first question
// is answered; the server has taken it in by the time it answers the second.
bool StillAnswers(xcb_connection_t* connection, int limitMs) {
  return DisplayAnswersWithin(connection, limitMs) && DisplayAnswersWithin(connection, limitMs);
}

// Whether the window manager of the display runs its event loop: it answers a window's
// request for the frame extents it would give it (a manager held still in its own start would
// take in no window mapped meanwhile). Asked again now and then, a message may be lost.
bool WindowManagerTakesRequests(int limitMs) {
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  // xcb_connect gives a connection object even when it fails, and that too has to be disconnected.
  if (xcb_connection_has_error(connection)) {
    xcb_disconnect(connection);
    return false;
  }
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  const auto intern = [&](const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_ATOM_NONE;
    free(reply);
    return atom;
  };
  const xcb_atom_t request = intern("_NET_REQUEST_FRAME_EXTENTS"), extents = intern("_NET_FRAME_EXTENTS");
  const xcb_window_t window = xcb_generate_id(connection);
  // Never mapped: the extents may be asked for before a window is shown. The window is there to
  // name in the request and for the manager to write its answer on.
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                    XCB_COPY_FROM_PARENT, 0, nullptr);
  const auto ask = [&] {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = request;
    xcb_send_event(connection, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection);
  };
  const auto answered = [&] {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr);
    const bool set = reply && reply->value_len == 4;
    free(reply);
    // A broken connection ends the wait at once instead of using up the limit; the second test
    // below then turns it into false.
    return set || xcb_connection_has_error(connection);
  };
  const bool takes = AskUntil(ask, answered, limitMs) && !xcb_connection_has_error(connection);
  xcb_destroy_window(connection, window);
  xcb_disconnect(connection);
  return takes;
}

}  // namespace

// Stops a process without letting it keep the X server grabbed. True leaves it stopped, and the
// caller has to send SIGCONT; on false it has been told to go on. A given `stop` replaces the
// SIGSTOP and the wait.
bool HoldClientStill(pid_t pid, const std::function<bool(pid_t)>& stop) {
  const auto stopIt = [&] { return stop ? stop(pid) : StopAndWait(pid); };
  // Connected before the client is stopped: connecting has no time limit and could wait for ever
  // on a server that the stopped client holds.
  xcb_connection_t* own = xcb_connect(nullptr, nullptr);
  const bool canAsk = !xcb_connection_has_error(own);
  bool held = false;
  // A loaded display answers late; a grab held by a stopped client never does: each try
  // waits longer before it takes the silence for a grab.
  constexpr int kTries = 6;
  for (int attempt = 0; attempt < kTries && !held; ++attempt) {
    const bool stopped = stopIt();
    // Without a display to ask, being stopped is enough. Otherwise each of the two questions may
    // take 1 s at the first try, 2 s at the second and 32 s at the sixth.
    if (stopped && (!canAsk || StillAnswers(own, 1000 << attempt))) {
      held = true;
      break;
    }
    kill(pid, SIGCONT);
    // A process that could not be stopped is not tried again; the further tries are for a display
    // that stayed silent.
    if (!stopped) break;
    DisplayAnswersWithin(own, 30000);  // the client lets the server go
  }
  xcb_disconnect(own);
  return held;
}

WindowManagerHeld::WindowManagerHeld(pid_t pid) : pid_(pid) {
  // The manager has to be seen answering first, for up to two minutes, so that it is not stopped
  // in the middle of its own start.
  if (pid_) held_ = WindowManagerTakesRequests(120000) && HoldClientStill(pid_);
}

WindowManagerHeld::~WindowManagerHeld() {
  // The test for 0 matters: kill with pid 0 signals the caller's whole process group. A manager
  // that was not held gets the signal too, which changes nothing for a running process.
  if (pid_) kill(pid_, SIGCONT);
}

}  // namespace platform::ui::testing
