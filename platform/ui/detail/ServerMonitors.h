#pragma once
// What the X server and the window manager say that the toolkit does not: the monitors the
// server shows its screen on, as window managers place and maximise windows on them (the
// toolkit knows only the server's outputs, not monitors made of parts of one), the frame the
// manager will put round a window before it maps it, and whether it holds a window maximised
// one way. Apart from the window layer, with XServerHeld.h, for the same reason: it needs Qt's
// X11 extras.

#include <QMargins>
#include <QRect>

#include <optional>

#include <vector>

namespace platform::ui::detail {

// The monitors the X server names; none off X or from a server that names no monitors.
std::vector<QRect> ServerMonitors();

// The margins the window manager says it will put round the native window `window`, which it
// has not mapped yet, as the window's properties are now; nothing off X, from a manager that
// does not answer such requests, or when no answer came within `limitMs`.
std::optional<QMargins> FrameMarginsAhead(unsigned long window, int limitMs);

// Whether the window manager holds the window maximised across or down (the toolkit names a
// window maximised only both ways).
bool MaximisedEitherWay(unsigned long window);

}  // namespace platform::ui::detail
