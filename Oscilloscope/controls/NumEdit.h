#pragma once
// CNumEdit (the oscilloscope's own): a decimal edit that takes digits, '-', '.' and
// Backspace only; Enter and Tab move to the next control (Shift+Tab to the previous); when
// it loses the focus with a range set, a number outside the range is replaced by the
// range's end ("%4.1f") before the parent hears EN_KILLFOCUS. Text that is no number
// reads as 0.

#include "platform/ui/Ui.h"

namespace oscilloscope {

class CNumEdit : public CEdit {
 public:
  void SetRange(float maximum, float minimum);

 protected:
  void OnChar(UINT character, UINT repeat, UINT flags) override;
  void OnKillFocus(CWnd* newWnd) override;

 private:
  int rangeSet_ = 0;
  float maximum_ = 0.0f;
  float minimum_ = 0.0f;
};

}  // namespace oscilloscope
