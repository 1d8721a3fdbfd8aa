#include "Single/display/CNumEdit.h"

namespace display {

void CNumEdit::OnChar(UINT character, UINT repeat, UINT flags) {
  if (character == 8 || character == '-' || (character >= '0' && character <= '9')) CEdit::OnChar(character, repeat, flags);
}

}  // namespace display
