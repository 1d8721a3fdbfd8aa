/*
 * Lets the user choose whether a measurement pauses by itself and after how many seconds, and
 * disables the seconds while the check box is clear.
 */
#include "Clarimeter/DlgOptions.h"

#include "Clarimeter/ClarimeterResource.h"

BEGIN_MESSAGE_MAP(CDlgOptions, CDialog)
  ON_BN_CLICKED(IDC_PAUSE_AFTER, &CDlgOptions::OnPauseAfter)
END_MESSAGE_MAP()

CDlgOptions::CDlgOptions(CWnd* parent) : CDialog(kOptionsTemplate, parent) {}

BOOL CDlgOptions::OnInitDialog() {
  CDialog::OnInitDialog();
  EnableSeconds();
  return TRUE;
}

void CDlgOptions::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Check(pDX, IDC_PAUSE_AFTER, m_bPauseAfter);
  DDX_Text(pDX, IDC_PAUSE_SECONDS, m_nPauseSeconds);
  // The exchange may just have set the check box from m_bPauseAfter, so the seconds field is
  // matched to it again.
  EnableSeconds();
}

void CDlgOptions::OnPauseAfter() { EnableSeconds(); }

void CDlgOptions::EnableSeconds() {
  const BOOL on = IsDlgButtonChecked(IDC_PAUSE_AFTER) == BST_CHECKED;
  if (CWnd* seconds = GetDlgItem(IDC_PAUSE_SECONDS)) seconds->EnableWindow(on);
  if (CWnd* text = GetDlgItem(IDC_SECONDS_TEXT)) text->EnableWindow(on);
}
