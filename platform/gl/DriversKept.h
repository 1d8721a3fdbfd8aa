#pragma once
// The OpenGL library loads the driver for the display (Mesa's software rasterizer under a
// virtual display) and unloads it again as the process ends, before a leak checker (the
// sanitizer builds) looks: what the driver keeps for the life of the process was reported
// from a library without a name, which no suppression can name. With a leak checker in the
// process, the drivers loaded are kept loaded to the end, so a report of theirs names them.

namespace platform::gl::detail {

// Call once a context exists (its driver is loaded). Nothing without a leak checker.
void KeepDriversForLeakCheck();

}  // namespace platform::gl::detail
