/*
 * Shows where the given channels sit, together with the label controls inherited from the base
 * class. The base set-up runs first, then OnInitDialog fills in the location text. OnApply reads
 * the controls back and passes on to SaveToTessaly, where the base class does the saving.
 */
#include "Optiform/CDlgGeneral.h"

namespace {

const DialogTemplate kGeneralTemplate{156, "General Channel Properties", 220, 96, {
    {CDlgGeneral::kEnabledId, ControlKind::ThreeStateBox, "Enabled", 10, 8, 80, 10, WS_TABSTOP},
    {CDlgGeneral::kLocationId, ControlKind::Static, "Location", 10, 24, 200, 10},
    {IDC_STATIC, ControlKind::Static, "Label: ", 10, 42, 30, 10},
    {CCtrlManyChanListenerDialog::kLabelEditId, ControlKind::Edit, "", 42, 40, 100, 14, ES_READONLY | WS_TABSTOP},
    {CCtrlManyChanListenerDialog::kEditButtonId, ControlKind::PushButton, "Edit", 148, 40, 40, 14, WS_TABSTOP},
    {CDlgGeneral::kHelpId, ControlKind::PushButton, "Help", 10, 74, 40, 14, 0, true},
    {IDOK, ControlKind::DefPushButton, "OK", 68, 74, 44, 14, WS_TABSTOP},
    {IDCANCEL, ControlKind::PushButton, "Cancel", 118, 74, 44, 14, WS_TABSTOP},
    {CDlgGeneral::kApplyId, ControlKind::PushButton, "Apply", 168, 74, 44, 14, WS_TABSTOP},
}};

}  // namespace

BEGIN_MESSAGE_MAP(CDlgGeneral, CCtrlManyChanListenerDialog)
  ON_BN_CLICKED(CDlgGeneral::kApplyId, &CDlgGeneral::OnApply)
END_MESSAGE_MAP()

CDlgGeneral::CDlgGeneral(CWnd* parent, const std::vector<int>& channels)
    : CCtrlManyChanListenerDialog(kGeneralTemplate, parent, channels) {}

CDlgGeneral::~CDlgGeneral() = default;

void CDlgGeneral::DoDataExchange(CDataExchange* pDX) {
  CCtrlManyChanListenerDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kEnabledId, m_chkEnabled);
}

BOOL CDlgGeneral::OnInitDialog() {
  CCtrlManyChanListenerDialog::OnInitDialog();
  // With an empty channel list there is no channel to describe, so the location text is not asked
  // for.
  if (m_vChannels.empty()) return TRUE;
  CString location;
  GetLocationText(location);
  SetDlgItemText(kLocationId, location);
  return TRUE;
}

void CDlgGeneral::OnApply() {
  // A failed read-back stops here and nothing is saved.
  if (UpdateData(TRUE)) SaveToTessaly();
}

void CDlgGeneral::SaveToTessaly() {
  CCtrlManyChanListenerDialog::SaveToTessaly();
  // SetEnabled writes through SetCheckUnlessModified, so the mark is dropped once the base class
  // has saved.
  m_chkEnabled.SetModified(false);
}

void CDlgGeneral::ProcessPktEnableChange(const qzPKT_CHANINFO&) {}

void CDlgGeneral::SetEnabled(bool enabled) { m_chkEnabled.SetCheckUnlessModified(enabled ? BST_CHECKED : BST_UNCHECKED); }

// Drops the operator's marks on both the box and the inherited label edit, whereas SaveToTessaly
// itself clears only the box's.
void CDlgGeneral::ClearFlags() {
  m_chkEnabled.SetModified(false);
  m_editLabel.SetModified(false);
}
