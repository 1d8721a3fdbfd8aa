/*
 * Gives the single-dialog frame this program's settings and a new dialog on request.
 */
#include "Levelgate/AppLevelgate.h"

#include "Levelgate/DlgLevelgate.h"

CAppLevelgate::CAppLevelgate() : CSingleDialogApp(kLevelgateProgram) {}

std::unique_ptr<CSingleDialog> CAppLevelgate::MakeDialog() { return std::make_unique<CDlgLevelgate>(); }
