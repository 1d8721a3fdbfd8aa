/*
 * Starts the program as one modal dialog: the base application is set up, the start is checked,
 * three global profile strings choose the layout, and the dialog runs with what the command line
 * names. InitInstance then returns FALSE, so no main message loop follows.
 */
#include "Single/AppSingle.h"

#include "Single/DlgSingle.h"
#include "Single/core/SingleStart.h"
#include "instlib/app/DialogProgram.h"

BOOL CAppSingle::InitInstance() {
  if (!InitApp("Single")) return FALSE;
  // The guard is a local, so it lives until the dialog has closed.
  std::optional<CInstanceChecker> guard;
  if (!StartDialogProgram(*this, guard)) return FALSE;
  CString cartType, anainUI, singleUI;
  GetGlobalProfileString(cartType, "", "CartType", "meridane");
  GetGlobalProfileString(anainUI, "", "AnainUI", "AcqGroup");
  GetGlobalProfileString(singleUI, "", "SingleUI", "On Window");
  const bool configuration =
      single::ChooseTemplate(cartType.c_str(), anainUI.c_str(), singleUI.c_str()) == single::kConfigurationTemplate;
  RunDialogProgram(*this, std::make_unique<CDlgSingle>(configuration, single::ChannelFromCommandLine(Arguments()),
                                                      unsigned(GetInstance()),
                                                      single::WorkspaceFromCommandLine(Arguments())));
  return FALSE;
}
