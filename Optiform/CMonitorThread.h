#pragma once
// CMonitorThread: the data thread embedded in a listener window, as the hosts know it:
// Start(window) posts WM_USER with the wait's code (0 new packets, 11 a quiet quarter
// second, 2 the main program has gone), at most one data message waiting at a time; the
// window calls ClearPending once it has handled a message. Stop (also run by the
// destructor) ends the thread and joins it. It is the suite's window data thread
// (instlib/app/WindowDataThread.h) on the instance the process attached.

#include "Optiform/OptiformExport.h"
#include "instlib/app/WindowDataThread.h"
#include "platform/ui/Types.h"

class OPTIFORM_EXPORT CMonitorThread {
 public:
  CMonitorThread();
  virtual ~CMonitorThread();
  CMonitorThread(const CMonitorThread&) = delete;
  CMonitorThread& operator=(const CMonitorThread&) = delete;

  // Starts the worker for the window (once; false when it already runs or hWnd is 0).
  bool Start(HWND hWnd);
  // Ends the worker and waits for it (at most one wait of 250 ms).
  void Stop();
  bool IsRunning() const { return m_thread.IsRunning(); }

  // The window handled a message: the next signal may post data again.
  void ClearPending() { m_thread.ClearPending(); }

 private:
  CWindowDataThread m_thread;
};
