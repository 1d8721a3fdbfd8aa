/*
 * Filters typed characters, corrects the text when editing ends and hands it to the parent. Enter
 * and loss of focus both go through EndEdit, which runs Validate first, so the parent reads the
 * corrected text. A bound counts only once its setter has run, and SetText writes its text
 * unchecked.
 */
#include "Oscilloscope/controls/InPlaceEdit.h"

#include <cctype>
#include <cstdlib>

namespace oscilloscope {

CInPlaceEdit::CInPlaceEdit(int item, int subItem, const CString& initialText)
    : item_(item), subItem_(subItem), text_(initialText) {}

BOOL CInPlaceEdit::Create(DWORD style, const CRect& rect, CWnd* parent, UINT id) {
  if (!CEdit::Create(style | WS_CHILD | WS_VISIBLE, rect, parent, id)) return FALSE;
  SetWindowText(text_);
  SetSel(0, -1);
  return TRUE;
}

void CInPlaceEdit::SetIntMax(int maximum) {
  intMax_ = maximum;
  hasIntMax_ = true;
}

void CInPlaceEdit::SetIntMin(int minimum) {
  intMin_ = minimum;
  hasIntMin_ = true;
}

void CInPlaceEdit::SetFloatMax(float maximum) {
  floatMax_ = maximum;
  hasFloatMax_ = true;
}

void CInPlaceEdit::SetFloatMin(float minimum) {
  floatMin_ = minimum;
  hasFloatMin_ = true;
}

void CInPlaceEdit::SetColors(COLORREF text, COLORREF background) {
  textColor_ = text;
  backColor_ = background;
  SetControlColors(*this, textColor_, backColor_);
}

void CInPlaceEdit::SetText(const CString& text) {
  text_ = text;
  SetWindowText(text_);
}

BOOL CInPlaceEdit::PreTranslateMessage(MSG* msg) {
  if (msg->hwnd == m_hWnd && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
    EndEdit();
    return TRUE;
  }
  return CEdit::PreTranslateMessage(msg);
}

// Letters and digits outside the active set are dropped; signs, points and control keys
// pass.
void CInPlaceEdit::OnChar(UINT character, UINT repeat, UINT flags) {
  const CString& allowed = hasFloatMax_ ? floatCharacters_ : intCharacters_;
  // isalnum is defined only for unsigned char values and EOF, so the range test comes first;
  // characters from 0x80 up skip the filter.
  const bool alphanumeric = character < 0x80 && std::isalnum(int(character));
  if (!allowed.IsEmpty() && alphanumeric && allowed.Find(char(character)) < 0) return;
  CEdit::OnChar(character, repeat, flags);
}

void CInPlaceEdit::OnKillFocus(CWnd* newWnd) {
  CEdit::OnKillFocus(newWnd);
  EndEdit();
}

// Each bound reads the text again, so a later bound sees what an earlier one wrote.
void CInPlaceEdit::Validate() {
  CString text;
  // With a maximum of 15000, "20000" becomes "15000". Text without a number reads as 0, so an
  // empty edit is raised to a minimum above 0.
  if (hasIntMax_ && std::atoi(GetWindowText()) > intMax_) {
    text.Format("%d", intMax_);
    SetWindowText(text);
  }
  if (hasIntMin_ && std::atoi(GetWindowText()) < intMin_) {
    text.Format("%d", intMin_);
    SetWindowText(text);
  }
  if (hasFloatMax_ && std::atof(GetWindowText()) > floatMax_) SetWindowText(FormatTenths(floatMax_));
  if (hasFloatMin_ && std::atof(GetWindowText()) < floatMin_) SetWindowText(FormatTenths(floatMin_));
}

void CInPlaceEdit::EndEdit() {
  CWnd* parent = GetParent();
  if (!parent) return;
  Validate();
  CString text = GetWindowText();
  NMLVDISPINFO info{};
  info.hdr.hwndFrom = parent->m_hWnd;
  info.hdr.idFrom = UINT_PTR(GetDlgCtrlID());
  info.hdr.code = LVN_ENDLABELEDIT;
  info.item.mask = LVIF_TEXT;
  info.item.iItem = item_;
  info.item.iSubItem = subItem_;
  // Points into the local string, which is enough because SendMessage returns only after the
  // parent has handled the notification. A receiver that needs the text later must copy it.
  info.item.pszText = text.data();
  info.item.cchTextMax = text.GetLength();
  parent->SendMessage(WM_NOTIFY, WPARAM(parent->GetDlgCtrlID()), LPARAM(&info));
}

}  // namespace oscilloscope
