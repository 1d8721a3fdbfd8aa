#pragma once
// A tree control: items with texts and item data under parents, expanded or not, one
// selected item. The operator's change of the selection reaches the parent as WM_NOTIFY
// TVN_SELCHANGED with an NMTREEVIEW; the program's own SelectItem does not notify.
//
//   m_tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, rect, this, 1);
//   HTREEITEM settings = m_tree.InsertItem("Settings");
//   HTREEITEM global = m_tree.InsertItem("Global Settings", settings);
//   m_tree.SetItemData(global, 9);
//   m_tree.Expand(settings, TVE_EXPAND);

#include "platform/ui/Messages.h"
#include "platform/ui/Wnd.h"

struct TreeItemHandle;
using HTREEITEM = TreeItemHandle*;

inline HTREEITEM const TVI_ROOT = reinterpret_cast<HTREEITEM>(~uintptr_t(0));
inline HTREEITEM const TVI_LAST = reinterpret_cast<HTREEITEM>(~uintptr_t(1));

constexpr DWORD TVS_HASBUTTONS = 0x0001;
constexpr DWORD TVS_HASLINES = 0x0002;
constexpr DWORD TVS_LINESATROOT = 0x0004;
constexpr DWORD TVS_SHOWSELALWAYS = 0x0020;
constexpr UINT TVE_COLLAPSE = 0x0001;
constexpr UINT TVE_EXPAND = 0x0002;
constexpr UINT TVN_SELCHANGED = static_cast<UINT>(-402);

struct TVITEM {
  HTREEITEM hItem;
  LPARAM lParam;  // the item data
};
struct NMTREEVIEW {
  NMHDR hdr;
  UINT action;
  TVITEM itemOld;
  TVITEM itemNew;
};

class CTreeCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const CRect& rect, CWnd* parent, UINT id);

  // -> the new item, null when it failed.
  HTREEITEM InsertItem(const char* text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
  BOOL DeleteAllItems();
  UINT GetCount() const;
  CString GetItemText(HTREEITEM item) const;
  BOOL SetItemData(HTREEITEM item, DWORD_PTR data);
  DWORD_PTR GetItemData(HTREEITEM item) const;
  BOOL ItemHasChildren(HTREEITEM item) const;
  BOOL Expand(HTREEITEM item, UINT code);
  BOOL SelectItem(HTREEITEM item);
  HTREEITEM GetSelectedItem() const;
  HTREEITEM GetRootItem() const;
  HTREEITEM GetParentItem(HTREEITEM item) const;
  // The topmost item shown, and the next shown item in display order (children of
  // collapsed items are not shown).
  HTREEITEM GetFirstVisibleItem() const;
  HTREEITEM GetNextVisibleItem(HTREEITEM item) const;
  // The item's rectangle in client coordinates (text only, or the whole row).
  BOOL GetItemRect(HTREEITEM item, CRect* rect, BOOL textOnly) const;

 protected:
  void OnAttached() override;
};
