/*
 * Asks the X server and the window manager, over the connection Qt already holds, about monitors,
 * frame margins and maximised state. Off X11 the queries give an empty or false answer, and a
 * window property counts only when its type and format are the expected ones. The frame query is
 * the one that changes something: it deletes a property, sends a message to the root window and
 * then polls, so it can hold up the calling thread for about its time limit.
 */
#include "platform/ui/detail/ServerMonitors.h"

#include "platform/ui/detail/XcbAtom.h"

#include <QX11Info>

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace platform::ui::detail {

std::vector<QRect> ServerMonitors() {
  std::vector<QRect> monitors;
  if (!QX11Info::isPlatformX11()) return monitors;
  Display* display = QX11Info::display();
  int event = 0, error = 0, major = 0, minor = 0;
  // Monitors came with RandR 1.5, so the version is checked before they are asked for: 1.4 is
  // turned away by its minor number, 0.9 by its major, and 2.0 passes.
  if (!display || !XRRQueryExtension(display, &event, &error) || !XRRQueryVersion(display, &major, &minor) ||
      (major == 1 && minor < 5) || major < 1)
    return monitors;
  int count = 0;
  // True leaves out inactive monitors. The array belongs to the library until it is freed below,
  // so the rectangles are copied out first.
  XRRMonitorInfo* named = XRRGetMonitors(display, Window(QX11Info::appRootWindow()), True, &count);
  for (int k = 0; named && k < count; ++k)
    monitors.emplace_back(named[k].x, named[k].y, named[k].width, named[k].height);
  if (named) XRRFreeMonitors(named);
  return monitors;
}

namespace {

// Whether the window manager names `atom` among what it supports.
bool Supported(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t atom) {
  const xcb_atom_t supported = XcbAtom(connection, "_NET_SUPPORTED");
  // The length is in 32-bit units, so at most 4096 atoms are read and one listed later counts as
  // unsupported. A failed request gives a null reply, which reads as not found.
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, root, supported, XCB_ATOM_ATOM, 0, 4096), nullptr);
  bool found = false;
  if (reply && reply->type == XCB_ATOM_ATOM && reply->format == 32) {
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
    // The length is in bytes: 12 bytes hold 3 atoms.
    const int count = xcb_get_property_value_length(reply) / int(sizeof(xcb_atom_t));
    for (int i = 0; i < count && !found; ++i) found = atoms[i] == atom;
  }
  std::free(reply);
  return found;
}

// The window's frame extents (left, right, top, bottom) as the manager last set them.
std::optional<QMargins> Extents(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t extents) {
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, window, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr);
  std::optional<QMargins> margins;
  if (reply && reply->type == XCB_ATOM_CARDINAL && reply->format == 32 && reply->value_len == 4) {
    const auto* side = static_cast<const uint32_t*>(xcb_get_property_value(reply));
    // The property's order is left, right, top, bottom, but QMargins takes left, top, right,
    // bottom: 1, 2, 30, 4 becomes QMargins(1, 30, 2, 4).
    margins = QMargins(int(side[0]), int(side[2]), int(side[1]), int(side[3]));
  }
  std::free(reply);
  return margins;
}

}  // namespace

std::optional<QMargins> FrameMarginsAhead(unsigned long window, int limitMs) {
  if (!window || !QX11Info::isPlatformX11()) return std::nullopt;
  xcb_connection_t* connection = QX11Info::connection();
  if (!connection) return std::nullopt;
  const xcb_window_t root = xcb_window_t(QX11Info::appRootWindow());
  const xcb_atom_t request = XcbAtom(connection, "_NET_REQUEST_FRAME_EXTENTS");
  const xcb_atom_t extents = XcbAtom(connection, "_NET_FRAME_EXTENTS");
  // A manager that does not list the request would leave the loop below waiting out the whole
  // limit.
  if (request == XCB_ATOM_NONE || extents == XCB_ATOM_NONE || !Supported(connection, root, request))
    return std::nullopt;
  // An answer to an earlier request, or the frame of an earlier mapping, would be taken for
  // this one: the property goes first.
  xcb_delete_property(connection, xcb_window_t(window), extents);
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = xcb_window_t(window);
  event.type = request;
  xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char*>(&event));
  // The server takes requests in order, so the deletion comes before the message and cannot wipe
  // out its answer.
  xcb_flush(connection);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  for (;;) {
    // Read before the deadline is tested, so even a limit of 0 gets one look.
    if (std::optional<QMargins> margins = Extents(connection, xcb_window_t(window), extents)) return margins;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

bool MaximisedEitherWay(unsigned long window) {
  if (!window || !QX11Info::isPlatformX11()) return false;
  xcb_connection_t* connection = QX11Info::connection();
  if (!connection) return false;
  // A program speaks to one X server: the names are asked of it once.
  static const xcb_atom_t state = XcbAtom(connection, "_NET_WM_STATE");
  static const xcb_atom_t across = XcbAtom(connection, "_NET_WM_STATE_MAXIMIZED_HORZ");
  static const xcb_atom_t down = XcbAtom(connection, "_NET_WM_STATE_MAXIMIZED_VERT");
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, xcb_window_t(window), state, XCB_ATOM_ATOM, 0, 64), nullptr);
  bool maximised = false;
  if (reply && reply->type == XCB_ATOM_ATOM && reply->format == 32) {
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
    const int count = xcb_get_property_value_length(reply) / int(sizeof(xcb_atom_t));
    // One direction is enough, so a window maximised only across counts too.
    for (int i = 0; i < count; ++i) maximised = maximised || atoms[i] == across || atoms[i] == down;
  }
  std::free(reply);
  return maximised;
}

}  // namespace platform::ui::detail
