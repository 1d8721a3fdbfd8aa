#pragma once
// A saved window rectangle is the window's outer one (GetWindowRect: the frame included),
// while a window is sized by its client area. SizeWindowOuter gives a top-level window an
// outer size: the frame's margins come off the client size at once when the window
// system has told them, else as soon as it does (a window not yet shown has no frame),
// unless the window has been sized otherwise by then.

class CWnd;

void SizeWindowOuter(CWnd* window, int width, int height);
