#include "Single/AppSingle.h"

#include "Single/DlgSingle.h"
#include "Single/core/SingleStart.h"
#include "instlib/app/AttachBox.h"
#include "instlib/app/InstanceChecker.h"
#include "instlib/app/RegistryValues.h"
#include "instlib/qzInstance.h"
#include "platform/ui/TerminationSignals.h"

#include <optional>

BOOL CAppSingle::InitInstance() {
  if (!InitApp("Single")) return FALSE;
  const unsigned instance = unsigned(GetInstance());
  CString mutexName;
  GetAppMutexName(mutexName);
  std::optional<CInstanceChecker> checker;
  CRegistryDword multiWindow("Software\\Veltrane\\Single\\Window\\MultiWnd", 1);
  if (multiWindow.GetValue() != 1) {
    checker.emplace(mutexName.c_str());
    if (checker->IsAnotherInstanceRunning()) return FALSE;
  }
  if (!AttachWithBox(instance, "Tolvane Error", MB_RETRYCANCEL)) return FALSE;
  CString cartType, anainUI, singleUI;
  GetGlobalProfileString(cartType, "", "CartType", "meridane");
  GetGlobalProfileString(anainUI, "", "AnainUI", "AcqGroup");
  GetGlobalProfileString(singleUI, "", "SingleUI", "On Window");
  const bool configuration =
      single::ChooseTemplate(cartType.c_str(), anainUI.c_str(), singleUI.c_str()) == single::kConfigurationTemplate;
  {
    CDlgSingle dialog(configuration, single::ChannelFromCommandLine(Arguments()), instance,
                      single::WorkspaceFromCommandLine(Arguments()));
    m_pMainWnd = &dialog;
    CloseOnTerminationSignals([&dialog] { dialog.CloseWindow(); });
    dialog.DoModal();
    CloseOnTerminationSignals({});
    m_pMainWnd = nullptr;
  }
  qzClose(0, 0);
  return FALSE;
}
