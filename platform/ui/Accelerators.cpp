/*
 * Sends a window the command of the first table entry whose key and modifiers match a key press.
 */
#include "platform/ui/Accelerators.h"

#include "platform/ui/Input.h"
#include "platform/ui/Wnd.h"

namespace {
UINT HeldModifiers() {
  UINT held = 0;
  if (GetKeyState(VK_SHIFT) < 0) held |= FSHIFT;
  if (GetKeyState(VK_CONTROL) < 0) held |= FCONTROL;
  if (GetKeyState(VK_MENU) < 0) held |= FALT;
  return held;
}
}  // namespace

BOOL TranslateAccelerator(CWnd* window, const AcceleratorTable& table, const MSG* msg) {
  if (!window || !msg || msg->message != WM_KEYDOWN) return FALSE;
  const UINT held = HeldModifiers();
  for (const Accelerator& entry : table) {
    // The modifiers must be equal: with Ctrl and Shift held, an entry that has FCONTROL alone is
    // passed over.
    if (entry.virtualKey != UINT(msg->wParam) || entry.modifiers != held) continue;
    window->SendMessage(WM_COMMAND, MAKEWPARAM(entry.command, 0), 0);
    return TRUE;
  }
  return FALSE;
}
