/*
 * Starts the n-trode dialog once InitApp and StartDialogProgram succeed; FALSE on every path means
 * no further message loop is run.
 */
#include "nTrode/AppNTrode.h"

#include "instlib/app/DialogProgram.h"
#include "nTrode/DlgNTrode.h"
#include "nTrode/core/NTrodeModel.h"

BOOL CAppNTrode::InitInstance() {
  if (!InitApp("NTrode")) return FALSE;
  std::optional<CInstanceChecker> guard;
  if (!StartDialogProgram(*this, guard)) return FALSE;
  RunDialogProgram(*this, std::make_unique<CDlgNTrode>(ntrode::NTrodeFromCommandLine(Arguments()), unsigned(GetInstance())));
  return FALSE;
}
