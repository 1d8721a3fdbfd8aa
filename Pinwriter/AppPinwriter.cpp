/*
 * Gives the single-dialog frame this program's description and a factory for its window.
 */
#include "Pinwriter/AppPinwriter.h"

#include "Pinwriter/DlgPinwriter.h"

CAppPinwriter::CAppPinwriter() : CSingleDialogApp(kPinwriterProgram) {}

std::unique_ptr<CSingleDialog> CAppPinwriter::MakeDialog() { return std::make_unique<CDlgPinwriter>(); }
