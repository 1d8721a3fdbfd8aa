#pragma once
// Mouse cursors by their system numbers, as the programs load and set them:
//
//   m_hSizeNS = LoadCursor(nullptr, IDC_SIZENS);   // in the constructor
//   ::SetCursor(m_hSizeNS);                        // over the window under the mouse
//   ::SetCursor(nullptr);                          // hides it (while dragging)
//
// A handle stays valid for the life of the process. SetCursor shapes the pointer over
// the window that handles the current mouse message, else over the window holding the
// mouse capture; a window's WM_SETCURSOR handler (Messages.h) runs before each move.

#include "platform/ui/Types.h"

struct CursorResource;
using HCURSOR = const CursorResource*;

// System cursors (the application's cursor 32512 is the arrow).
constexpr UINT IDC_ARROW = 32512;
constexpr UINT IDC_IBEAM = 32513;
constexpr UINT IDC_WAIT = 32514;
constexpr UINT IDC_CROSS = 32515;
constexpr UINT IDC_SIZEWE = 32644;
constexpr UINT IDC_SIZENS = 32645;
constexpr UINT IDC_SIZEALL = 32646;
constexpr UINT IDC_HAND = 32649;

// The cursor with that number (the first argument, a module, plays no part); null for a
// number the layer does not know.
HCURSOR LoadCursor(const void* module, UINT id);
// Sets the shape; null hides the pointer. -> the cursor set before.
HCURSOR SetCursor(HCURSOR cursor);
// The cursor last set with SetCursor (null: hidden or none set yet).
HCURSOR GetCursor();
// The system number of a cursor (0 for null).
UINT CursorResourceId(HCURSOR cursor);
// Moves the pointer to a point of the screen (nothing on a display without a pointer).
BOOL SetCursorPos(int x, int y);
BOOL GetCursorPos(CPoint* point);
