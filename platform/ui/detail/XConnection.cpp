#include "platform/ui/detail/XConnection.h"

#include <QGuiApplication>
#include <QX11Info>

#include <xcb/xcb.h>

namespace platform::ui::detail {

bool XConnectionBroken() {
  if (!QGuiApplication::instance() || !QX11Info::isPlatformX11()) return false;
  xcb_connection_t* connection = QX11Info::connection();
  return connection && xcb_connection_has_error(connection) != 0;
}

}  // namespace platform::ui::detail
