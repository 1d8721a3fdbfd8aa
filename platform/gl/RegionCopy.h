#pragma once
// Copying a part of a window's back buffer to the window, where the window system can.

#include <QWindow>

#include <cstdint>
#include <functional>

namespace platform::gl::detail {

// For the context current on this thread, when it draws into the native window `window`
// and its window system copies a part of the back buffer to the front: the copy of the
// rectangle (x, y, width, height), in pixels from the bottom left. Empty otherwise.
std::function<void(int x, int y, int width, int height)> CurrentRegionCopy(WId window);

// For the context current on this thread, when it draws into the native window `window`
// on an X display whose pixels are 32-bit words 0x??RRGGBB in the machine's byte order:
// puts the `width` x `height` pixels (rows from the top down, 4 bytes B, G, R, A each) at
// (x, y), in pixels from the top left, without waiting for the X server. Empty otherwise.
std::function<void(int x, int y, int width, int height, const uint32_t* pixels)> CurrentPixelPut(WId window);

}  // namespace platform::gl::detail
