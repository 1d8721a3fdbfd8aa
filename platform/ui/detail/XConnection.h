#pragma once
// Whether this program's connection to its X display has broken (its server ended, say).
// Apart from the window layer, as XServerHeld.h, for Qt's X11 extras.

struct xcb_connection_t;

namespace platform::ui::detail {

// False on other platforms and before the toolkit has connected. Safe from any thread.
bool XConnectionBroken();

// The connection kept from when the toolkit has made it until the program returns, so that
// whether it has broken can be asked where the toolkit cannot be asked: in a signal handler.
// KeepXConnection takes the toolkit's (none on another platform); a test may give its own.
void KeepXConnection();
void KeepXConnection(xcb_connection_t* connection);
void ForgetXConnection();
// Whether a connection is kept.
bool XConnectionKept();
// Whether the kept connection has broken: false when none is kept. Safe in a signal handler.
bool KeptXConnectionBroken();

}  // namespace platform::ui::detail
