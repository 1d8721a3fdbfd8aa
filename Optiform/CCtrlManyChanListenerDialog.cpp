/*
 * Keeps one label edit in step with the listed channels. Opening the dialog and each label report
 * fill the edit through GetCommonLabel, and SaveToTessaly sends an edited text to the first
 * channel. With several channels the edit is hidden and the button passes the whole list to
 * CDlgLabelOptions instead.
 */
#include "Optiform/CCtrlManyChanListenerDialog.h"

#include "Optiform/CDlgLabelOptions.h"

#include "instlib/qzGetters.h"
#include "instlib/qzRecordText.h"
#include "instlib/qzSetters.h"

#include <cstring>

BEGIN_MESSAGE_MAP(CCtrlManyChanListenerDialog, CManyChanListenerDialog)
  ON_BN_CLICKED(CCtrlManyChanListenerDialog::kEditButtonId, &CCtrlManyChanListenerDialog::OnBnClickedEdit)
END_MESSAGE_MAP()

CCtrlManyChanListenerDialog::CCtrlManyChanListenerDialog(const DialogTemplate& dialogTemplate, CWnd* parent,
                                                         const std::vector<int>& channels)
    : CManyChanListenerDialog(dialogTemplate, parent, channels), m_vLabelChannels(channels) {}

CCtrlManyChanListenerDialog::~CCtrlManyChanListenerDialog() = default;

void CCtrlManyChanListenerDialog::DoDataExchange(CDataExchange* pDX) {
  CManyChanListenerDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kEditButtonId, m_btnEdit);
  DDX_Control(pDX, kLabelEditId, m_editLabel);
}

BOOL CCtrlManyChanListenerDialog::OnInitDialog() {
  CManyChanListenerDialog::OnInitDialog();
  if (m_vChannels.empty()) return TRUE;  // the dialog did not open
  CString label;
  GetCommonLabel(label);
  m_editLabel.SetWindowText(label);
  return TRUE;
}

void CCtrlManyChanListenerDialog::OnInitDialogMany() {
  m_editLabel.ShowWindow(SW_HIDE);
  m_btnEdit.ShowWindow(SW_SHOW);
}

void CCtrlManyChanListenerDialog::OnInitDialogSingle() {
  m_editLabel.SetReadOnly(FALSE);
  m_btnEdit.ShowWindow(SW_HIDE);
}

// Nothing to read here: OnInitDialog and ProcessPktLabel fill the label.
void CCtrlManyChanListenerDialog::ReadFromTessaly() {}

// The packet is not used; the label is worked out again over the whole list, since one changed
// channel can make or break the common label.
void CCtrlManyChanListenerDialog::ProcessPktLabel(const qzPKT_CHANINFO&) {
  CString label;
  GetCommonLabel(label);
  m_editLabel.SetTextUnlessModified(label);
}

void CCtrlManyChanListenerDialog::SaveToTessaly() {
  // An untouched or read-only edit sends nothing, so saving does not rewrite the label.
  if (!m_editLabel.IsModified() || m_editLabel.IsReadOnly() || m_vChannels.empty()) return;
  char label[16];
  qzSetFieldText(label, m_editLabel.GetWindowText());
  qzSetChanLabel(uint32_t(m_vChannels.front()), label, 0, nullptr, 0);
}

void CCtrlManyChanListenerDialog::GetCommonLabel(CString& out) const {
  out.Empty();
  if (m_vLabelChannels.empty()) return;
  // Zeroed first, so a read that writes nothing compares as an empty label.
  char first[16] = {};
  qzGetChanLabel(uint32_t(m_vLabelChannels.front()), first, nullptr, nullptr, 0);
  for (size_t i = 1; i < m_vLabelChannels.size(); ++i) {
    char other[16] = {};
    qzGetChanLabel(uint32_t(m_vLabelChannels[i]), other, nullptr, nullptr, 0);
    if (std::strncmp(first, other, sizeof first) != 0) return;
  }
  // A label may fill all 16 bytes without a terminator, hence the bounded length.
  out = CString(std::string(first, strnlen(first, sizeof first)));
}

void CCtrlManyChanListenerDialog::OnBnClickedEdit() {
  CDlgLabelOptions labels(nullptr, m_vLabelChannels);
  labels.DoModal();
}
