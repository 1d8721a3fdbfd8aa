#pragma once
// The X library ends a program whose connection to the display breaks on its own: a line of
// its own on standard error, then exit(), whatever the program's threads are doing. The
// toolkit puts a handler of its own in place once it has opened the display; while it opens
// it, the X library's is the one that runs. Apart from the window layer, as XServerHeld.h:
// the X library's macros break the Qt headers.

namespace platform::ui::detail {

// From now on a connection of the X library that breaks calls `ended`, which does not return,
// instead of the X library's message and exit() (until another handler is put in place).
void CatchXlibConnectionLoss(void (*ended)());

}  // namespace platform::ui::detail
