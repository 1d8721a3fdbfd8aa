#pragma once
// The monitors the X server shows its screen on, as window managers place and maximise windows
// on them: the toolkit knows only the server's outputs, not monitors made of parts of one.
// Apart from the window layer, with XServerHeld.h, for the same reason: it needs Qt's X11
// extras.

#include <QRect>

#include <vector>

namespace platform::ui::detail {

// The monitors the X server names; none off X or from a server that names no monitors.
std::vector<QRect> ServerMonitors();

}  // namespace platform::ui::detail
