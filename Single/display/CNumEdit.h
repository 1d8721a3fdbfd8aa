#pragma once
// An edit that takes only an integer as typed: digits, '-' and backspace. Pasted text is
// not filtered. Tab and Enter pass on to the dialog, as they do to any edit of a dialog.

#include "platform/ui/Controls.h"

namespace display {

class CNumEdit : public CEdit {
 protected:
  void OnChar(UINT character, UINT repeat, UINT flags) override;
};

}  // namespace display
