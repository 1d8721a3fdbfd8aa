#pragma once
// Keyboard, mouse and focus as the programs handle them.
//
// A widget's input events reach its window as messages, in the order the programs expect:
// WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP, WM_LBUTTONDBLCLK (the second press of a
// double click), WM_KEYDOWN followed by one WM_CHAR per typed character (Enter "\r", Tab
// "\t", Backspace 8), WM_SETFOCUS and WM_KILLFOCUS. Each keyboard and mouse message first
// passes PreTranslateMessage of the target and of its parents; then the window's handler
// (OnLButtonDown, OnChar, ...) runs. The widget still does its own handling (an edit
// inserts the character, a dialog moves the focus on Tab) only when every message of the
// event reached CWnd's version of the handler: an override that does not call it drops
// the event. Keys reach the focused control first, so a control that handles Enter or Tab
// itself needs no dialog code to get them.
//
// WM_NEXTDLGCTL to a window moves the keyboard focus from its control that holds it (an
// edit inside a slider counts as the slider) to the next (wParam 0) or previous (wParam 1)
// control of its tab order, or with lParam 1 to the window whose handle is wParam.

#include "platform/ui/Wnd.h"

// Ends the mouse capture of the window that holds it.
BOOL ReleaseCapture();

// Whether a key (VK_SHIFT, VK_CONTROL, VK_MENU) or VK_LBUTTON is down: negative when it is,
// as of the message being handled.
short GetKeyState(int virtualKey);
