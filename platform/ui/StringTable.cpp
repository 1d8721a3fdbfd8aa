/*
 * Keeps one map from number to text for the whole process, filled and read under its mutex.
 */
#include "platform/ui/StringTable.h"

#include <map>
#include <mutex>

namespace {

struct Table {
  std::mutex mutex;
  std::map<UINT, CString> texts;
};

Table& Strings() {
  // Built on the first call, so static initializers elsewhere can already register their tables.
  static Table table;
  return table;
}

}  // namespace

void RegisterStringTable(const std::vector<StringTableEntry>& entries) {
  Table& table = Strings();
  std::lock_guard lock(table.mutex);
  for (const StringTableEntry& entry : entries) table.texts.emplace(entry.id, CString(entry.text));
}

CString LoadResourceString(UINT id) {
  Table& table = Strings();
  std::lock_guard lock(table.mutex);
  const auto found = table.texts.find(id);
  return found == table.texts.end() ? CString() : found->second;
}
