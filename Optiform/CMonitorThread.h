#pragma once
// CMonitorThread: a worker that waits for the main program's end-of-tick signal and
// tells a window about it with WM_USER, wParam = the wait's code: 0 new packets, 11 a
// quiet quarter second, 2 the main program has gone. At most one data message waits in
// the window's queue: the window calls ClearPending once it has handled a message.
//
// The worker only waits and posts; the window reads the packets on its own thread.
// Stop (also run by the destructor) ends the worker and joins it.

#include "platform/ui/Types.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

class CMonitorThread {
 public:
  CMonitorThread();
  virtual ~CMonitorThread();
  CMonitorThread(const CMonitorThread&) = delete;
  CMonitorThread& operator=(const CMonitorThread&) = delete;

  // Starts the worker for the window (once; false when it already runs or hWnd is 0).
  bool Start(HWND hWnd);
  // Ends the worker and waits for it (at most one wait of 250 ms).
  void Stop();
  bool IsRunning() const { return worker_.joinable(); }

  // The window handled a message: the next signal may post data again.
  void ClearPending() { pending_.store(false, std::memory_order_release); }

  // The instance whose signal the worker waits for (0 reaches the one the process opened).
  void SetInstance(unsigned instance) { instance_ = instance; }

 private:
  void ThreadProc();
  void Post(int code);

  std::atomic<bool> run_{true};
  std::atomic<bool> pending_{false};
  std::atomic<HWND> window_{0};
  unsigned instance_ = 0;
  std::thread worker_;
  // Lets Stop cut short the pause that follows a wait that could not wait.
  std::mutex pauseMutex_;
  std::condition_variable pauseWake_;
};
