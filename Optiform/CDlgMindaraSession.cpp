/*
 * Collects two texts that must be usable in a folder name. CheckFolderName holds the rules, and
 * both OnOK and AskWhenMissing apply them. AskWhenMissing opens the dialog only when a value is
 * empty or unfit, and copies the answers back after OK.
 */
#include "Optiform/CDlgMindaraSession.h"

#include "platform/ui/MessageBox.h"

namespace {

const DialogTemplate kSessionTemplate{168, "Mindara Session", 186, 80, {
    {IDC_STATIC, ControlKind::Static, "Patient ID", 10, 12, 50, 10},
    {CDlgMindaraSession::kPatientIdEditId, ControlKind::Edit, "", 64, 10, 112, 14, WS_TABSTOP},
    {IDC_STATIC, ControlKind::Static, "Cable S/N", 10, 32, 50, 10},
    {CDlgMindaraSession::kCableSerialEditId, ControlKind::Edit, "", 64, 30, 112, 14, WS_TABSTOP},
    {IDOK, ControlKind::DefPushButton, "Create Session Folder", 10, 58, 100, 14, WS_TABSTOP},
    {IDCANCEL, ControlKind::PushButton, "Cancel", 126, 58, 50, 14, WS_TABSTOP},
}};

}  // namespace

CDlgMindaraSession::CDlgMindaraSession(CWnd* parent) : CDialog(kSessionTemplate, parent) {}

CDlgMindaraSession::~CDlgMindaraSession() = default;

void CDlgMindaraSession::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, kPatientIdEditId, m_strPatientId);
  DDX_Text(pDX, kCableSerialEditId, m_strCableSN);
}

CString CDlgMindaraSession::CheckFolderName(const CString& field) {
  // The bytes are read as unsigned. As signed values, those from 0x80 up would be negative and
  // would be refused as control characters.
  for (unsigned char c : field)
    if (c < 0x20 || c == 0x7F) return "may not contain control characters";
  if (field.find_first_of("/\\") != std::string::npos) return "may not contain \\ or /";
  if (field.find("..") != std::string::npos) return "may not contain \"..\"";
  return "";
}

bool CDlgMindaraSession::AskWhenMissing(CWnd* parent, std::string& patientId, std::string& cableSerial) {
  const auto fit = [](const std::string& field) { return !field.empty() && CheckFolderName(field.c_str()).IsEmpty(); };
  if (fit(patientId) && fit(cableSerial)) return true;
  CDlgMindaraSession dialog(parent);
  dialog.m_strPatientId = patientId.c_str();
  dialog.m_strCableSN = cableSerial.c_str();
  // The dialog's OK refuses empty fields and names unfit for a folder.
  if (dialog.DoModal() != IDOK) return false;
  // The caller's strings change only after OK, so a cancelled dialog leaves them as they were.
  patientId = std::string(dialog.m_strPatientId);
  cableSerial = std::string(dialog.m_strCableSN);
  return fit(patientId) && fit(cableSerial);
}

void CDlgMindaraSession::OnOK() {
  if (!UpdateData(TRUE)) return;
  if (m_strPatientId.IsEmpty() || m_strCableSN.IsEmpty()) {
    MessageBox("Enter data into both fields", nullptr, MB_OK);
    return;
  }
  const struct {
    const CString& value;
    const char* name;
    int control;
  } fields[] = {{m_strPatientId, "The Patient ID", kPatientIdEditId},
                {m_strCableSN, "The Cable S/N", kCableSerialEditId}};
  // The first unfit field ends the loop: its message appears, its edit gets the focus and the
  // dialog stays open.
  for (const auto& field : fields) {
    const CString refusal = CheckFolderName(field.value);
    if (refusal.IsEmpty()) continue;
    CString message;
    message.Format("%s names the session folder, so it %s.", field.name, refusal.c_str());
    MessageBox(message, nullptr, MB_OK | MB_ICONEXCLAMATION);
    if (CWnd* edit = GetDlgItem(field.control)) edit->SetFocus();
    return;
  }
  // The members already hold the checked input, so the dialog is closed directly.
  EndDialog(IDOK);
}
