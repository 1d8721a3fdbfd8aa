#pragma once
// The form numbers of the oscilloscope's controls are shown in.

#include "platform/ui/String.h"

namespace oscilloscope {

// "%4.1f": at least four characters, one decimal.
inline CString FormatTenths(float number) {
  CString text;
  text.Format("%4.1f", double(number));
  return text;
}

}  // namespace oscilloscope
