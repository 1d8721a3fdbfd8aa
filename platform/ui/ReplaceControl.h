#pragma once
// Puts a window of the program's own class in the place of a placeholder control of a
// dialog template (a static or a button standing where the custom window goes).

#include "platform/ui/Wnd.h"

// When `dialog` has a child with the id: takes its place (in the dialog's client
// coordinates), visibility, enabled state and tab stop, destroys it and creates
// `control` there with the same id (CreateEx with no title). Non-zero when the control
// was created; 0 when the dialog has no such child, `control` already has a window or
// the creation failed.
BOOL ReplaceWindowControl(CWnd* dialog, CWnd* control, UINT id);
inline BOOL ReplaceWindowControl(CWnd& dialog, CWnd& control, int id) {
  return ReplaceWindowControl(&dialog, &control, UINT(id));
}
