/*
 * Settles whether a second copy may run before attaching, so a copy turned away neither attaches
 * nor shows the Retry/Cancel box.
 */
#include "instlib/app/DialogProgram.h"

#include "instlib/app/AttachBox.h"
#include "instlib/app/RegistryValues.h"
#include "instlib/qzInstance.h"

bool StartDialogProgram(COvoApp& app, std::optional<CInstanceChecker>& guard) {
  CString name, mutexName;
  app.GetAppName(name);
  app.GetAppMutexName(mutexName);
  CRegistryDword multiWindow(("Software\\Veltrane\\" + std::string(name) + "\\Window\\MultiWnd").c_str(), 1);
  if (multiWindow.GetValue() != 1) {
    // Built in the caller's optional, so the guard outlives this call.
    guard.emplace(mutexName.c_str());
    if (guard->IsAnotherInstanceRunning()) return false;
  }
  return AttachWithBox(unsigned(app.GetInstance()), "Tolvane Error", MB_RETRYCANCEL);
}

void DetachDialogProgram() { qzClose(0, 0); }
