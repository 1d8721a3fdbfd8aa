#include "nTrode/AppNTrode.h"

#include "instlib/app/AttachBox.h"
#include "instlib/app/InstanceChecker.h"
#include "instlib/app/RegistryValues.h"
#include "instlib/qzInstance.h"
#include "nTrode/DlgNTrode.h"
#include "nTrode/core/NTrodeModel.h"
#include "platform/ui/TerminationSignals.h"

#include <optional>

BOOL CAppNTrode::InitInstance() {
  if (!InitApp("NTrode")) return FALSE;
  const unsigned instance = unsigned(GetInstance());
  CString mutexName;
  GetAppMutexName(mutexName);
  std::optional<CInstanceChecker> checker;
  CRegistryDword multiWindow("Software\\Veltrane\\NTrode\\Window\\MultiWnd", 1);
  if (multiWindow.GetValue() != 1) {
    checker.emplace(mutexName.c_str());
    if (checker->IsAnotherInstanceRunning()) return FALSE;
  }
  if (!AttachWithBox(instance, "Tolvane Error", MB_RETRYCANCEL)) return FALSE;
  {
    CDlgNTrode dialog(ntrode::NTrodeFromCommandLine(Arguments()), instance);
    m_pMainWnd = &dialog;
    CloseOnTerminationSignals([&dialog] { dialog.CloseWindow(); });
    dialog.DoModal();
    CloseOnTerminationSignals({});
    m_pMainWnd = nullptr;
  }
  qzClose(0, 0);
  return FALSE;
}
