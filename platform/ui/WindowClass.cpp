/*
 * Keeps the process's table of window classes, keyed by name. AfxRegisterClass and
 * AfxRegisterWndClass both go through Register, which adds a record or accepts a matching one,
 * while CreateEx and GetClassInfo find records again through FindWindowClass. Lookups and
 * additions share one mutex. Nothing here changes or removes a record once it is added, so
 * pointers to it and to its name text are handed out freely.
 */
#include "platform/ui/WindowClass.h"

#include "platform/ui/detail/Bridge.h"

#include <cstdio>
#include <map>
#include <mutex>

namespace platform::ui::detail {
namespace {

struct ClassTable {
  std::mutex mutex;
  std::map<std::string, WindowClassRecord> byName;  // nodes stay put: records are handed out
};

ClassTable& Classes() {
  static ClassTable table;
  return table;
}

const WindowClassRecord* Register(const std::string& name, UINT style, HCURSOR cursor, HICON icon) {
  if (name.empty()) return nullptr;
  ClassTable& table = Classes();
  std::lock_guard lock(table.mutex);
  const auto [place, added] = table.byName.try_emplace(name, WindowClassRecord{name, style, cursor, icon});
  const WindowClassRecord& record = place->second;
  // A repeated registration passes when style, cursor and icon all match; a differing one fails
  // and leaves the first record as it was.
  if (!added && (record.style != style || record.cursor != cursor || record.icon != icon)) return nullptr;
  return &record;
}

}  // namespace

const WindowClassRecord* FindWindowClass(const char* name) {
  if (!name) return nullptr;
  ClassTable& table = Classes();
  std::lock_guard lock(table.mutex);
  const auto found = table.byName.find(name);
  return found == table.byName.end() ? nullptr : &found->second;
}

}  // namespace platform::ui::detail

namespace ui = platform::ui::detail;

BOOL AfxRegisterClass(const WNDCLASS* windowClass) {
  if (!windowClass || !windowClass->lpszClassName) return FALSE;
  return ui::Register(windowClass->lpszClassName, windowClass->style, windowClass->hCursor, windowClass->hIcon) !=
         nullptr;
}

const char* AfxRegisterWndClass(UINT style, HCURSOR cursor, HICON icon) {
  char name[96];
  // Equal parts give an equal name and so meet the same record: style 0x28 gives "Afx:28:"
  // followed by the two pointers.
  std::snprintf(name, sizeof name, "Afx:%x:%p:%p", style, static_cast<const void*>(cursor),
                static_cast<const void*>(icon));
  const ui::WindowClassRecord* record = ui::Register(name, style, cursor, icon);
  return record ? record->name.c_str() : nullptr;
}

BOOL GetClassInfo(const void*, const char* className, WNDCLASS* windowClass) {
  const ui::WindowClassRecord* record = ui::FindWindowClass(className);
  if (!record || !windowClass) return FALSE;
  *windowClass = WNDCLASS{record->style, record->icon, record->cursor, record->name.c_str()};
  return TRUE;
}
