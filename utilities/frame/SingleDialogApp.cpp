/*
 * Takes a utility from start to exit inside InitInstance: guard, attach, modal dialog, detach.
 */
#include "utilities/frame/SingleDialogApp.h"

#include "instlib/app/AttachBox.h"
#include "instlib/app/InstanceChecker.h"
#include "instlib/qzInstance.h"
#include "platform/ui/TerminationSignals.h"

#include <optional>

BOOL CSingleDialogApp::InitInstance() {
  if (!InitApp(m_program.name)) return FALSE;
  // Declared at this level so the guard outlives the dialog and the detach, not just the block
  // that fills it.
  std::optional<CInstanceChecker> checker;
  if (m_program.singleCopy) {
    CString mutexName;
    GetAppMutexName(mutexName);
    checker.emplace(mutexName);
    if (checker->IsAnotherInstanceRunning()) return FALSE;  // the first window came forward
  }
  if (AttachWithBox(unsigned(GetInstance()), m_program.attachCaption, MB_RETRYCANCEL)) RunDialog();
  // Every call of the program passes instance 0, which reaches the one it attached.
  qzClose(0, 0);
  return FALSE;
}

void CSingleDialogApp::RunDialog() {
  const std::unique_ptr<CSingleDialog> dialog = MakeDialog();
  m_pMainWnd = dialog.get();
  CloseOnTerminationSignals([&dialog] { dialog->SendMessage(WM_CLOSE); });
  dialog->DoModal();
  // The handler holds a reference to the local dialog, so it is removed before that goes out of
  // scope.
  CloseOnTerminationSignals({});
  m_pMainWnd = nullptr;
}
