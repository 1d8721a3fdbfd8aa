/*
 * Grabs the X server on the toolkit's own connection and lets it go when the object ends.
 */
#include "platform/ui/detail/XServerHeld.h"

#include <QX11Info>

#include <xcb/xcb.h>

namespace platform::ui::detail {

XServerHeld::XServerHeld() {
  if (!QX11Info::isPlatformX11()) return;
  auto* connection = QX11Info::connection();
  if (!connection) return;
  xcb_grab_server(connection);
  connection_ = connection;
}

XServerHeld::~XServerHeld() {
  if (!connection_) return;
  auto* connection = static_cast<xcb_connection_t*>(connection_);
  xcb_ungrab_server(connection);
  // The ungrab may wait in the output buffer, keeping the server held, until flushed.
  xcb_flush(connection);
}

}  // namespace platform::ui::detail
