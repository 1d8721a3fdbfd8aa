#pragma once
// The data thread of a window: the client data thread (instlib/client/DataThread.h)
// posting WM_USER to the window with the wait's code in wParam (0 new packets, 11 a
// quiet quarter second, 2 the main program has gone) and lParam 0. The window's WM_USER
// handler drains the ring and calls ClearPending at the end of every message it handles.
// Once the main program has gone the program is ending: the boxes it has open end first
// (TerminationSignals.h), and code 2 reaches the window after their loops have returned.

#include "instlib/client/DataThread.h"
#include "platform/ui/Types.h"

#include <atomic>

class CWindowDataThread {
 public:
  // Starts posting to `window` (once; false when it runs already or `window` is 0).
  bool Start(HWND window, unsigned instance = 0);
  // Before Start: WM_USER for new packets at most once per `interval` (see DataThread).
  void SetReportInterval(std::chrono::milliseconds interval) { thread_.SetReportInterval(interval); }
  // Ends the thread and waits for it (at most one wait of 250 ms).
  void Stop() { thread_.Stop(); }
  bool IsRunning() const { return thread_.IsRunning(); }
  void ClearPending() { thread_.ClearPending(); }
  void MarkPending() { thread_.MarkPending(); }
  // The thread has found the main program gone: a box that ended since ended for that,
  // not for a termination signal.
  bool MainProgramGone() const { return gone_.load(std::memory_order_acquire); }

 private:
  instlib::client::DataThread thread_;
  std::atomic<bool> gone_{false};
};
