#include "Single/display/CNumEdit.h"

namespace display {

void CNumEdit::OnChar(UINT character, UINT repeat, UINT flags) {
  // Tab and Enter belong to the dialog (the next control, OK): they go on to it.
  const bool dialogKey = character == '\t' || character == '\r';
  if (dialogKey || character == 8 || character == '-' || (character >= '0' && character <= '9'))
    CEdit::OnChar(character, repeat, flags);
}

}  // namespace display
