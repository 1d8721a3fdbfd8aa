#pragma once
// Whether this program's connection to its X display has broken (its server ended, say).
// Apart from the window layer, as XServerHeld.h, for Qt's X11 extras.

namespace platform::ui::detail {

// False on other platforms and before the toolkit has connected. Safe from any thread.
bool XConnectionBroken();

}  // namespace platform::ui::detail
