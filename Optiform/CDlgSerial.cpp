/*
 * Opening the dialog shows the location text and sets the check box from the port's state. Saving
 * runs the base class's save first, then sends the label and the enable state, each only if its
 * control was modified. The enable state shares an options word with other bits, so it is changed
 * by reading the word, replacing one byte and writing it back.
 */
#include "Optiform/CDlgSerial.h"

#include "Optiform/LabelNumbering.h"
#include "instlib/qzChannels.h"
#include "instlib/qzGetters.h"
#include "instlib/qzRecordText.h"
#include "instlib/qzSetters.h"

#include <cstring>

namespace {

const DialogTemplate kSerialTemplate{CDlgSerial::kTemplateId, "Serial I/O Properties", 220, 132, {
    {CDlgSerial::kLocationId, ControlKind::Edit, "", 8, 8, 204, 12, ES_READONLY},
    {IDC_STATIC, ControlKind::Static, "Label: ", 8, 28, 30, 8},
    {CCtrlManyChanListenerDialog::kLabelEditId, ControlKind::Edit, "", 48, 26, 110, 12, ES_READONLY | WS_TABSTOP},
    {CCtrlManyChanListenerDialog::kEditButtonId, ControlKind::PushButton, "Edit", 164, 26, 48, 13, WS_TABSTOP},
    {CDlgSerial::kEnableId, ControlKind::CheckBox, "Enable Channel", 8, 44, 100, 10, WS_TABSTOP},
    {IDC_STATIC, ControlKind::Static, "Baud Rate:", 8, 60, 50, 8},
    {IDC_STATIC, ControlKind::Static, "115200", 60, 60, 50, 8},
    {IDC_STATIC, ControlKind::Static, "Parity", 8, 70, 50, 8},
    {IDC_STATIC, ControlKind::Static, "no parity", 60, 70, 50, 8},
    {IDC_STATIC, ControlKind::Static, "Data Bits", 8, 80, 50, 8},
    {IDC_STATIC, ControlKind::Static, "8", 60, 80, 50, 8},
    {IDC_STATIC, ControlKind::Static, "Stop Bit", 8, 90, 50, 8},
    {IDC_STATIC, ControlKind::Static, "1", 60, 90, 50, 8},
    {CDlgSerial::kDefaultsId, ControlKind::PushButton, "Reset to Defaults", 130, 60, 80, 13, 0, true},
    {CDlgSerial::kHelpId, ControlKind::PushButton, "Help", 8, 112, 40, 13, 0, true},
    {IDOK, ControlKind::DefPushButton, "OK", 60, 112, 48, 13, WS_TABSTOP},
    {IDCANCEL, ControlKind::PushButton, "Cancel", 112, 112, 48, 13, WS_TABSTOP},
    {CDlgSerial::kApplyId, ControlKind::PushButton, "Apply", 164, 112, 48, 13, WS_TABSTOP},
}};

// The serial port is on when the low byte of its options is not 0.
constexpr uint32_t kEnableByte = 0xFF;

}  // namespace

CDlgSerial::CDlgSerial(CWnd* parent, const std::vector<int>& channels)
    : CCtrlManyChanListenerDialog(kSerialTemplate, parent, channels) {}

CDlgSerial::~CDlgSerial() = default;

void CDlgSerial::DoDataExchange(CDataExchange* pDX) {
  CCtrlManyChanListenerDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kEnableId, m_chkEnable);
}

BOOL CDlgSerial::OnInitDialog() {
  CCtrlManyChanListenerDialog::OnInitDialog();
  // The first channel is taken with front(), which must not be called on an empty list, so the
  // dialog then opens without location or state.
  if (m_vChannels.empty()) return TRUE;
  CString location;
  GetLocationText(location);
  SetDlgItemText(kLocationId, location);
  ReadFromTessaly();
  return TRUE;
}

void CDlgSerial::ReadFromTessaly() {
  if (m_vChannels.empty()) return;
  m_chkEnable.SetCheck(qzIsSerialEnabled(uint32_t(m_vChannels.front()), 0) ? BST_CHECKED : BST_UNCHECKED);
}

void CDlgSerial::SaveToTessaly() {
  CCtrlManyChanListenerDialog::SaveToTessaly();
  if (m_vChannels.empty()) return;
  const uint32_t chan = uint32_t(m_vChannels.front());
  if (m_editLabel.IsModified()) {
    // Sent again without its surrounding blanks.
    CString text = m_editLabel.GetWindowText();
    text.Trim();
    // The array starts zeroed, which pads a short label; the text is cut to the array's size
    // before the copy so that memcpy stays inside it.
    char label[optiform::labels::kLabelChars] = {};
    const std::string cut = text.substr(0, qzUtf8PrefixLength(text, sizeof label));
    std::memcpy(label, cut.data(), cut.size());
    qzSetChanLabel(chan, label, 0, nullptr, 0);
  }
  if (m_chkEnable.IsModified()) {
    uint32_t options = 0, eop = 0;
    // If the present options cannot be read nothing is sent, since the upper bits and eop would be
    // unknown.
    if (qzGetDinpOptions(chan, &options, &eop, 0) == 0) {
      // Only the low byte is replaced: 0x00010001 becomes 0x000100FF when checked and 0x00010000
      // when unchecked.
      options = (options & ~kEnableByte) | (m_chkEnable.GetCheck() == BST_CHECKED ? kEnableByte : 0);
      qzSetDinpOptions(chan, options, eop, 0);
    }
  }
  // Clearing the mark keeps OK after Apply from sending the same enable state twice.
  m_chkEnable.SetModified(false);
}
