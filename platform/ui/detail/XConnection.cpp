/*
 * Tells whether the program's X connection has broken, by two routes. One asks the toolkit for its
 * connection at each call; the other reads a pointer stored earlier in an atomic, so it needs no
 * toolkit call and answers false before the pointer is stored or after it is forgotten.
 */
#include "platform/ui/detail/XConnection.h"

#include <QGuiApplication>
#include <QX11Info>

#include <xcb/xcb.h>

#include <atomic>

namespace platform::ui::detail {

namespace {

// Borrowed from whoever gave it; nothing here closes it.
std::atomic<xcb_connection_t*> kept{nullptr};

}  // namespace

bool XConnectionBroken() {
  if (!QGuiApplication::instance() || !QX11Info::isPlatformX11()) return false;
  xcb_connection_t* connection = QX11Info::connection();
  return connection && xcb_connection_has_error(connection) != 0;
}

void KeepXConnection() {
  KeepXConnection(QGuiApplication::instance() && QX11Info::isPlatformX11() ? QX11Info::connection() : nullptr);
}

void KeepXConnection(xcb_connection_t* connection) { kept.store(connection); }

void ForgetXConnection() { kept.store(nullptr); }

bool XConnectionKept() { return kept.load() != nullptr; }

// xcb_connection_has_error reads a word of the connection and takes no lock.
bool KeptXConnectionBroken() {
  xcb_connection_t* connection = kept.load();
  return connection && xcb_connection_has_error(connection) != 0;
}

}  // namespace platform::ui::detail
