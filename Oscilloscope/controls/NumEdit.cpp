/*
 * Filters keys as they arrive but corrects the number only when the focus leaves, so a half-typed
 * number may lie outside the range until then.
 */
#include "Oscilloscope/controls/NumEdit.h"

#include "Oscilloscope/controls/NumberText.h"

#include <cstdlib>

namespace oscilloscope {

void CNumEdit::SetRange(float maximum, float minimum) {
  maximum_ = maximum;
  minimum_ = minimum;
  rangeSet_ = 1;
}

void CNumEdit::OnChar(UINT character, UINT repeat, UINT flags) {
  if (character == VK_BACK || character == '-' || character == '.' || (character >= '0' && character <= '9')) {
    CEdit::OnChar(character, repeat, flags);
  } else if (character == VK_RETURN || character == VK_TAB) {
    const bool backwards = character == VK_TAB && GetKeyState(VK_SHIFT) < 0;
    if (CWnd* parent = GetParent()) parent->SendMessage(WM_NEXTDLGCTL, backwards ? 1 : 0, 0);
  }
}

void CNumEdit::OnKillFocus(CWnd* newWnd) {
  if (rangeSet_) {
    const float typed = static_cast<float>(std::atof(GetWindowText()));
    // With a range of 0.1 to 1000, "5000" becomes "1000.0" and "0.01" becomes " 0.1"; a number
    // inside keeps its text as typed.
    if (typed > maximum_) SetWindowText(FormatTenths(maximum_));
    if (typed < minimum_) SetWindowText(FormatTenths(minimum_));
  }
  CEdit::OnKillFocus(newWnd);
}

}  // namespace oscilloscope
