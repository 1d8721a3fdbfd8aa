#include "instlib/app/WindowDataThread.h"

#include "instlib/qzInstance.h"
#include "platform/ui/Messages.h"
#include "platform/ui/TerminationSignals.h"
#include "platform/ui/Wnd.h"

bool CWindowDataThread::Start(HWND window, unsigned instance) {
  if (window == 0) return false;
  return thread_.Start(
      [this, window](int code) {
        // The program ends with the main program: a box open now goes first, so the
        // window closes from its own loop, not from inside the box's.
        if (code == qzRESULT_NO_MAIN_PROGRAM) {
          gone_.store(true, std::memory_order_release);
          EndBoxesThen([window] { ::PostMessage(window, WM_USER, WPARAM(qzRESULT_NO_MAIN_PROGRAM), 0); });
        } else {
          ::PostMessage(window, WM_USER, WPARAM(code), 0);
        }
      },
      instance);
}
