#pragma once
// Inside the window layer: what the toolkit says on the console that gives the user nothing
// to act on stays off it. A platform without a screen or a window manager (the offscreen one of
// a headless run) cannot hint a window's sizes to a manager, raise a window or give a native
// window a parent, and the toolkit says so each time it is asked; and it says where it keeps
// its runtime files when the session names no runtime folder (it makes one of the user's own).
// Every other message, its errors above all, reaches the console as before (what it says while
// it starts, once it has started); but the notice that the display has gone and a fatal error
// end the program as EndingPaths.h says, in one line.

namespace platform::ui::detail {

// Once per process, before the toolkit's application is made (again changes nothing).
void KeepHarmlessToolkitNoticesOffTheConsole();
// What the toolkit said while it started (EndingPaths.h: ToolkitStarting), held back until it
// has: on the console now.
void TellToolkitNoticesHeldBack();

}  // namespace platform::ui::detail
