#pragma once
// A tab control: a row of tabs over the area it heads. The operator's choice of another
// tab reaches the parent as WM_NOTIFY TCN_SELCHANGE (an NMHDR) after the selection has
// moved; the program's own calls never notify.
//
//   tabs.Create(WS_CHILD | WS_VISIBLE, rect, this, IDC_TABS);
//   tabs.InsertItem(0, "Waves");
//   tabs.InsertItem(1, "Feature");
//   ON_NOTIFY(TCN_SELCHANGE, IDC_TABS, &CMyDialog::OnSelchangeTabs)

#include "platform/ui/Messages.h"
#include "platform/ui/Wnd.h"

constexpr UINT TCN_SELCHANGE = UINT(-551);

class CTabCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const CRect& rect, CWnd* parent, UINT id);
  // -> the index of the new tab, -1 when it could not be made.
  int InsertItem(int index, const char* text);
  BOOL DeleteItem(int index);
  BOOL DeleteAllItems();
  int GetItemCount() const;
  // -> the selected tab, -1 for none.
  int GetCurSel() const;
  // -> the tab selected before, -1 when `index` is no tab.
  int SetCurSel(int index);
  CString GetItemText(int index) const;

 protected:
  void OnAttached() override;
};
