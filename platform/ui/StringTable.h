#pragma once
// The process's string table: texts by number, as the status-bar indicators and tool
// tips of the programs and their libraries name them. A program and each library add
// their own table at start; the first text added for a number stays.

#include "platform/ui/String.h"
#include "platform/ui/Types.h"

#include <vector>

struct StringTableEntry {
  UINT id;
  const char* text;
};

void RegisterStringTable(const std::vector<StringTableEntry>& entries);
// The text of the number, "" when there is none.
CString LoadResourceString(UINT id);
