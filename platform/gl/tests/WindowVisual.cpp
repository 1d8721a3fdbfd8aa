/*
 * Asks Xlib, over Qt's own display connection, for visual IDs that can be compared as plain
 * numbers.
 */
#include "platform/gl/tests/WindowVisual.h"

#include <QX11Info>

#include <X11/Xlib.h>

namespace platform::gl::testing {

uint32_t VisualOfWindow(WId window) {
  XWindowAttributes attributes{};
  // A failed query or missing visual gives 0.
  if (!XGetWindowAttributes(QX11Info::display(), Window(window), &attributes) || !attributes.visual) return 0;
  return uint32_t(XVisualIDFromVisual(attributes.visual));
}

uint32_t ScreenDefaultVisual() {
  Display* display = QX11Info::display();
  return uint32_t(XVisualIDFromVisual(DefaultVisual(display, DefaultScreen(display))));
}

}  // namespace platform::gl::testing
