#pragma once
// The single-instance guard of a program: one running copy per program and instance.
// The guard is a lock held for the process's life under the application mutex name
// (COvoApp::GetAppMutexName), so a copy that died never blocks the next start. The
// running copy records its main window beside the lock; a second copy brings that
// window to the front (restored when minimised) and ends.
//
//   CInstanceChecker checker(mutexName);
//   if (checker.IsAnotherInstanceRunning()) return FALSE;
//   ...
//   CInstanceChecker::SetRunningWindow(m_hWnd);   // in the main window's OnInitDialog

#include "platform/kernel/ProcessLock.h"
#include "platform/kernel/SharedMemory.h"
#include "platform/ui/Types.h"

#include <string>

class CInstanceChecker {
 public:
  explicit CInstanceChecker(const char* mutexName);
  virtual ~CInstanceChecker();
  CInstanceChecker(const CInstanceChecker&) = delete;
  CInstanceChecker& operator=(const CInstanceChecker&) = delete;

  // True when another copy holds the guard (its window, when it recorded one, is brought
  // to the front). False when this process now holds it, and when the guard cannot be
  // had for another reason (the program then runs unguarded).
  bool IsAnotherInstanceRunning();
  // Records the window of the copy that holds a guard in this process.
  static void SetRunningWindow(HWND window);
  // The window the running copy recorded (0 for none).
  HWND RunningWindow() const;
  // What a second copy would do, without starting one: when a copy holds the guard
  // `mutexName`, its window (when it recorded one) comes to the front and the answer is
  // true. Takes no guard.
  static bool BringRunningCopyForward(const char* mutexName);
  // Removes what copies that ended without letting go of their guards (killed) left: a
  // guard's lock file and the window record beside it. Guards held stay as they are. The
  // main program calls it at its start. Returns the number of guards removed.
  static int RemoveGuardsOfEndedCopies();

 private:
  std::string name_;
  platform::ProcessLock lock_;
  platform::SharedMapping window_;
};
