/*
 * Keeps the X server to this program while an XServerHeld lives, and tells whether a visible
 * window is modal.
 */
#include "platform/ui/detail/ModalLeave.h"

#include <QWindow>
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
  // Without the flush the ungrab could wait in the output buffer while other programs stay
  // blocked.
  xcb_flush(connection);
}

bool ShownModal(const QWidget& window) {
  const QWindow* handle = window.windowHandle();
  return window.isVisible() && handle && handle->isModal();
}

}  // namespace platform::ui::detail
