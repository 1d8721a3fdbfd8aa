/*
 * Runs the program as one modal dialog inside InitInstance, guarded by a process lock.
 */
#include "Plugrunner/PlugrunnerApp.h"

#include "Plugrunner/PlugrunnerDlg.h"
#include "platform/kernel/ProcessLock.h"

BOOL CPlugrunnerApp::InitInstance() {
  SetRegistryKey("Veltrane");
  m_pszAppName = m_pszProfileName = kDialogTitle;
  if (!ParseInstanceArg()) return FALSE;
  platform::LockResult locked = platform::LockResult::Failed;
  // The lock object must live until DoModal returns. Only HeldElsewhere stops the start; a lock
  // that failed otherwise does not.
  const platform::ProcessLock lock = platform::ProcessLock::Acquire(kAppMutexName, &locked);
  if (locked == platform::LockResult::HeldElsewhere) return FALSE;  // another copy runs
  CPlugrunnerDlg dialog;
  m_pMainWnd = &dialog;
  dialog.DoModal();
  m_pMainWnd = nullptr;
  // FALSE ends the program without a message loop, as the dialog has run its own.
  return FALSE;
}
