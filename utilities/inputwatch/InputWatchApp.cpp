/*
 * Gives the dialog the watch description the application holds by reference.
 */
#include "utilities/inputwatch/InputWatchApp.h"

#include "utilities/inputwatch/InputWatchDlg.h"

std::unique_ptr<CSingleDialog> CqzDlgApp::MakeDialog() { return std::make_unique<CqzDlg>(m_watch); }
