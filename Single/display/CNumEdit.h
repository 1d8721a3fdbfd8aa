#pragma once
// An edit that takes only an integer as typed: digits, '-' and backspace. Pasted text is
// not filtered.

#include "platform/ui/Controls.h"

namespace display {

class CNumEdit : public CEdit {
 protected:
  void OnChar(UINT character, UINT repeat, UINT flags) override;
};

}  // namespace display
