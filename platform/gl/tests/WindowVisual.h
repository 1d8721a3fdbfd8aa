#pragma once
// The X visual of a window and the screen's default one, kept apart from the Qt code:
// Xlib's macros clash with Qt's names.

#include <QWindow>

#include <cstdint>

namespace platform::gl::testing {

uint32_t VisualOfWindow(WId window);
uint32_t ScreenDefaultVisual();

}  // namespace platform::gl::testing
