/*
 * Runs one dialog per instance; FALSE is returned even after success, because the modal loop has
 * already finished and no main loop should follow.
 */
#include "Heatgrid/HeatgridApp.h"

#include "Heatgrid/HeatgridDlg.h"
#include "instlib/app/AttachBox.h"
#include "instlib/app/InstanceChecker.h"
#include "instlib/qzInstance.h"

#include <memory>

BOOL CHeatgridApp::InitInstance() {
  if (!InitApp(kHeatgridName)) return FALSE;
  CString mutexName;
  GetAppMutexName(mutexName);
  CInstanceChecker checker(mutexName);
  if (checker.IsAnotherInstanceRunning()) return FALSE;
  if (AttachWithBox(unsigned(GetInstance()), "Error", MB_RETRYCANCEL)) {
    auto dialog = std::make_unique<CHeatgridDlg>(*this);
    m_pMainWnd = dialog.get();
    dialog->DoModal();
    m_pMainWnd = nullptr;
  }
  // Also reached when the attach box is cancelled.
  qzClose(0, 0);
  return FALSE;
}
