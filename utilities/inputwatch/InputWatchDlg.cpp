/*
 * Joins the frame to two text controls: packets go to m_watch, which formats them and calls back
 * ShowValue.
 */
#include "utilities/inputwatch/InputWatchDlg.h"

// The watch only stores the reference to this dialog here.
CqzDlg::CqzDlg(const InputWatchProgram& watch)
    : CSingleDialog(watch.dialogTemplate, watch.program, kDrainAtAnyLevel), m_watch(watch.input, *this) {
  RegisterInputWatchIcon(watch.input);
}

void CqzDlg::DoDataExchange(CDataExchange* pDX) {
  CSingleDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_BIT_TEXT, m_textBits);
  DDX_Control(pDX, IDC_HEX_TEXT, m_textHex);
}

void CqzDlg::ShowValue(const std::string& hex, const std::string& bits) {
  m_textHex.SetWindowText(hex.c_str());
  m_textBits.SetWindowText(bits.c_str());
}
