/*
 * Lays out two small windows and handles the notice's text and the alert's snooze choice. The
 * alert fills its drop-down when it is initialised, and OnOK turns the chosen entry into the
 * number that SnoozeMinutes returns.
 */
#include "File/FileNotices.h"

#include "File/FileResource.h"

#include <cstdlib>

const DialogTemplate kNoticeTemplate{IDD_NOTICE, "Dialog", 260, 150, {
    {IDC_NOTICE_TEXT, ControlKind::Edit, "", 7, 7, 246, 116, ES_MULTILINE | ES_READONLY | WS_VSCROLL},
    {IDOK, ControlKind::DefPushButton, "OK", 105, 129, 50, 14},
}};

const DialogTemplate kStorageAlertTemplate{IDD_STORAGE_ALERT, "Storage Space Alert", 220, 86, {
    {IDC_STATIC, ControlKind::Static,
     "Your file storage space is getting full.  Please correct this by freeing up disk space or changing to "
     "the secondary hard drive.",
     7, 7, 206, 32},
    {IDC_STATIC, ControlKind::Static, "Remind me again in", 7, 47, 70, 10},
    {IDC_SNOOZE_MINUTES, ControlKind::ComboBox, "", 80, 45, 36, 12},
    {IDC_STATIC, ControlKind::Static, "minutes", 122, 47, 40, 10},
    {IDOK, ControlKind::DefPushButton, "Snooze", 85, 65, 50, 14},
}};

void CDlgLocCritical::ShowText(CWnd* owner, const std::string& caption, const std::string& text) {
  // The window must exist before its caption and text are set; owner counts only when it is
  // created here.
  if (!IsWindow()) Create(owner);
  m_strText = text;
  SetWindowText(caption.c_str());
  SetDlgItemText(IDC_NOTICE_TEXT, m_strText.c_str());
  ShowWindow(SW_SHOW);
}

BOOL CDlgStorageAlert::OnInitDialog() {
  CDialog::OnInitDialog();
  if (auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(IDC_SNOOZE_MINUTES))) {
    for (const char* minutes : {"5", "10", "15"}) combo->AddString(minutes);
    // Entry 0 is "5", matching the initial m_nSnoozeMinutes; change the two together.
    combo->SetCurSel(0);
  }
  return TRUE;
}

void CDlgStorageAlert::OnOK() {
  if (auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(IDC_SNOOZE_MINUTES))) {
    CString text;
    // With no selection the text stays empty, strtoul gives 0 and the earlier minutes are kept;
    // "10" gives 10.
    if (combo->GetCurSel() >= 0) combo->GetLBText(combo->GetCurSel(), text);
    const unsigned minutes = unsigned(std::strtoul(text.c_str(), nullptr, 10));
    if (minutes > 0) m_nSnoozeMinutes = minutes;
  }
  ShowWindow(SW_HIDE);
}
