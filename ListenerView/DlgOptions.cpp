/*
 * Lets the user switch a pause on and set its length in seconds. The dialog's data exchange
 * carries both values between the public members and the controls, so a caller sets the members
 * before showing the dialog and reads them afterwards. The seconds and their label follow the
 * check box at opening, after each exchange and on each click.
 */
#include "ListenerView/DlgOptions.h"

namespace {

const DialogTemplate kOptionsTemplate{IDD_OPTIONS, "Options", 160, 62, {
    {IDC_PAUSE_AFTER, ControlKind::CheckBox, "Pause After", 10, 12, 56, 10, WS_TABSTOP},
    {IDC_PAUSE_SECONDS, ControlKind::Edit, "", 70, 10, 36, 13, WS_TABSTOP | ES_NUMBER},
    {IDC_SECONDS_TEXT, ControlKind::Static, "Seconds", 112, 12, 40, 10},
    {IDOK, ControlKind::DefPushButton, "OK", 24, 38, 50, 14, WS_GROUP | WS_TABSTOP},
    {IDCANCEL, ControlKind::PushButton, "Cancel", 86, 38, 50, 14, WS_TABSTOP},
}};

}  // namespace

BEGIN_MESSAGE_MAP(CDlgOptions, CDialog)
  ON_BN_CLICKED(IDC_PAUSE_AFTER, &CDlgOptions::OnPauseAfter)
END_MESSAGE_MAP()

CDlgOptions::CDlgOptions(CWnd* parent) : CDialog(kOptionsTemplate, parent) {}

BOOL CDlgOptions::OnInitDialog() {
  CDialog::OnInitDialog();
  EnableSeconds();
  return TRUE;
}

// Setting the box from m_bPauseAfter is not a click, so OnPauseAfter does not run and the seconds
// are enabled or disabled here.
void CDlgOptions::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Check(pDX, IDC_PAUSE_AFTER, m_bPauseAfter);
  DDX_Text(pDX, IDC_PAUSE_SECONDS, m_nPauseSeconds);
  EnableSeconds();
}

void CDlgOptions::OnPauseAfter() { EnableSeconds(); }

void CDlgOptions::EnableSeconds() {
  const BOOL on = IsDlgButtonChecked(IDC_PAUSE_AFTER) == BST_CHECKED;
  if (CWnd* seconds = GetDlgItem(IDC_PAUSE_SECONDS)) seconds->EnableWindow(on);
  if (CWnd* text = GetDlgItem(IDC_SECONDS_TEXT)) text->EnableWindow(on);
}
