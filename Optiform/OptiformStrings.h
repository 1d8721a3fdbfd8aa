#pragma once
// The dialogs library's string table: the names of its commands, shown as tool tips.

#include "platform/ui/String.h"
#include "platform/ui/Types.h"

namespace optiform {

// The text of a string number, "" for one the library does not have.
CString LibraryString(UINT id);

}  // namespace optiform
