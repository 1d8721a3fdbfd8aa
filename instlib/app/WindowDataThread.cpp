#include "instlib/app/WindowDataThread.h"

#include "platform/ui/Messages.h"
#include "platform/ui/Wnd.h"

bool CWindowDataThread::Start(HWND window, unsigned instance) {
  if (window == 0) return false;
  return thread_.Start([window](int code) { ::PostMessage(window, WM_USER, WPARAM(code), 0); }, instance);
}
