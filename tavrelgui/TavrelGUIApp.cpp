/*
 * Runs the program as one modal dialog inside InitInstance, behind an instance check and an
 * attachment to the main program, then returns FALSE so that no message loop follows.
 */
#include "tavrelgui/TavrelGUIApp.h"

#include "instlib/app/AttachBox.h"
#include "instlib/app/InstanceChecker.h"
#include "instlib/qzInstance.h"
#include "tavrelgui/TavrelGUIDlg.h"

#include <memory>

BOOL CTavrelGUIApp::InitInstance() {
  InitApp("TavrelGUI");
  CString mutexName;
  GetAppMutexName(mutexName);
  CInstanceChecker checker(mutexName);
  if (checker.IsAnotherInstanceRunning()) return FALSE;
  if (AttachWithBox(unsigned(GetInstance()), kErrorCaption, MB_RETRYCANCEL)) {
    auto dialog = std::make_unique<CTavrelGUIDlg>();
    m_pMainWnd = dialog.get();
    if (dialog->DoModal() == kEndedNotAPlayer) m_nExitCode = 1;
    // Cleared while the dialog still exists, since the block's end destroys it.
    m_pMainWnd = nullptr;
  }
  qzClose(0, 0);
  return FALSE;
}
