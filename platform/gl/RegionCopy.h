#pragma once
// Copying a part of a window's back buffer to the window, where the window system can.

#include <QWindow>

#include <functional>

namespace platform::gl::detail {

// For the context current on this thread, when it draws into the native window `window`
// and its window system copies a part of the back buffer to the front: the copy of the
// rectangle (x, y, width, height), in pixels from the bottom left. Empty otherwise.
std::function<void(int x, int y, int width, int height)> CurrentRegionCopy(WId window);

}  // namespace platform::gl::detail
