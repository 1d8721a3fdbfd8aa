#pragma once
// The start and run of a program whose one window is a modal dialog (Single, NTrode):
//
//   if (!InitApp("NTrode")) return FALSE;
//   std::optional<CInstanceChecker> guard;
//   if (!StartDialogProgram(*this, guard)) return FALSE;
//   RunDialogProgram(*this, std::make_unique<CDlgNTrode>(...));
//   return FALSE;

#include "instlib/app/InstanceChecker.h"
#include "instlib/app/OvoApp.h"
#include "platform/ui/TerminationSignals.h"

#include <memory>
#include <optional>

// The one-window guard unless the program's "Window\MultiWnd" value is 1 (or absent),
// then the attachment with the Retry/Cancel box. False: the program ends here (another
// window of the instance runs, or the operator cancelled).
bool StartDialogProgram(COvoApp& app, std::optional<CInstanceChecker>& guard);

// Detaches from the instance StartDialogProgram attached to.
void DetachDialogProgram();

// Runs the dialog as the main window until it ends (SIGTERM and SIGINT end it as its
// close box does); the dialog goes first, then the attachment to the instance.
template <typename Dialog>
void RunDialogProgram(COvoApp& app, std::unique_ptr<Dialog> dialog) {
  app.m_pMainWnd = dialog.get();
  CloseOnTerminationSignals([window = dialog.get()] { window->CloseWindow(); });
  dialog->DoModal();
  CloseOnTerminationSignals({});
  app.m_pMainWnd = nullptr;
  dialog.reset();
  DetachDialogProgram();
}
