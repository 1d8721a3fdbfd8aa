/*
 * Fills the category tree from the shared settings and hands the chosen item's value to the list
 * pane. Each tree item carries its list number as item data; a selection notification and a
 * selection by text both end in ShowList, which reads that number back. CreatePane comes first,
 * since it creates the tree control and stores the list, and OnInitialUpdate then fills the tree.
 */
#include "Rigtree/RigtreeTreeView.h"

#include "Rigtree/RigtreeListView.h"
#include "Rigtree/RigtreeResource.h"
#include "Rigtree/RigtreeSettings.h"
#include "Rigtree/core/CategoryTree.h"
#include "platform/ui/App.h"
#include "platform/ui/Gdi.h"

#include <QImage>

#include <algorithm>
#include <vector>

BEGIN_MESSAGE_MAP(CRigtreeTreeView, CWnd)
  ON_NOTIFY(TVN_SELCHANGED, IDC_CATEGORY_TREE, &CRigtreeTreeView::OnSelChanged)
END_MESSAGE_MAP()

BOOL CRigtreeTreeView::CreatePane(CWnd* splitter, UINT id, CRigtreeListView* list) {
  m_pList = list;
  if (!CreateEx(0, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 150, 100), splitter, id)) return FALSE;
  return m_tree.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                           TVS_SHOWSELALWAYS,
                       CRect(0, 0, 150, 100), this, IDC_CATEGORY_TREE);
}

void CRigtreeTreeView::OnInitialUpdate() {
  // A second call would insert every category again.
  if (m_bFilled) return;
  m_bFilled = true;
  const std::vector<rigtree::CategoryItem> items = rigtree::BuildCategoryTree(ReadBrowserSettings());
  std::vector<HTREEITEM> handles;
  for (const rigtree::CategoryItem& item : items) {
    // BuildCategoryTree lists a parent before its children, so the parent's handle is already
    // stored when a child needs it.
    HTREEITEM handle = m_tree.InsertItem(item.text.c_str(), item.parent < 0 ? TVI_ROOT : handles[std::size_t(item.parent)]);
    m_tree.SetItemData(handle, DWORD_PTR(item.value));
    handles.push_back(handle);
  }
  if (CWnd* frame = TopLevelParent(this)) frame->PostMessage(WM_TREE_WIDTH, WPARAM(WidestSettingsText()));
  // Expanding waits for a second pass, when the parents have their children.
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].expanded) m_tree.Expand(handles[i], TVE_EXPAND);
}

// The widest "Settings" child with eight blanks after it.
int CRigtreeTreeView::WidestSettingsText() const {
  // Nothing is drawn on this image; it only gives the device context something to measure text
  // with.
  QImage scratch(1, 1, QImage::Format_ARGB32);
  CDC dc(&scratch, const_cast<CTreeCtrl*>(&m_tree));
  int widest = 0;
  for (const std::string& text : rigtree::SettingsChildTexts(rigtree::BuildCategoryTree(ReadBrowserSettings())))
    widest = std::max(widest, int(dc.GetTextExtent(CString(text + "        ")).cx));
  return widest;  // the text measure is already in the screen's logical pixels
}

void CRigtreeTreeView::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  if (m_tree.IsWindow()) m_tree.MoveWindow(0, 0, cx, cy);
}

void CRigtreeTreeView::OnSelChanged(NMHDR* header, LRESULT* result) {
  m_hSelected = reinterpret_cast<const NMTREEVIEW*>(header)->itemNew.hItem;
  ShowList(m_hSelected);
  if (result) *result = 0;
}

void CRigtreeTreeView::ShowList(HTREEITEM item) {
  if (!m_pList) return;
  // No item becomes -1, a value outside the list kinds, which empties the list.
  m_pList->ShowList(item ? int(m_tree.GetItemData(item)) : -1);
}

void CRigtreeTreeView::SelectItemByText(const std::string& text) {
  // Texts aren't unique: "Digital In" stands under both "Signal Types" and "Channels", and the
  // first one met is taken.
  for (HTREEITEM item = m_tree.GetFirstVisibleItem(); item; item = m_tree.GetNextVisibleItem(item)) {
    if (std::string(m_tree.GetItemText(item)) != text) continue;
    m_tree.SelectItem(item);
    // Recording the item and filling the list here makes the call work even if the item was
    // already selected and the control has no change to report.
    m_hSelected = item;
    ShowList(item);
    return;
  }
}

std::string CRigtreeTreeView::SelectedText() const {
  return m_hSelected ? std::string(m_tree.GetItemText(m_hSelected)).substr(0, 31) : std::string();
}

int CRigtreeTreeView::SelectedValue() const { return m_hSelected ? int(m_tree.GetItemData(m_hSelected)) : -1; }
