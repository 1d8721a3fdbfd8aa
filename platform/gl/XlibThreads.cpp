// Xlib lets several threads share a display connection only when asked before the
// program's first Xlib call. Render threads all use the connection of the window system
// plugin; a plugin that does not ask itself (the offscreen one beside an X display) would
// leave their GLX calls unserialised. So it is asked as the program loads, before any
// display is opened: harmless where no X display is ever used.

#include "platform/gl/XlibThreads.h"

#include <X11/Xlib.h>

namespace platform::gl::detail {

namespace {
const bool threadsReady = XInitThreads() != 0;
}  // namespace

bool XlibThreadsReady() { return threadsReady; }

}  // namespace platform::gl::detail
