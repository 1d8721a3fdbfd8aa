/*
 * Puts a tree control interface on top of a QTreeWidget. An HTREEITEM is the address of a
 * QTreeWidgetItem in disguise, so there is no handle table, and a handle is good only as long as
 * its item exists. Item data is kept in the item itself under a private role. Changes made through
 * InsertItem, SelectItem and the like block the view's signals, which leaves the operator's
 * changes to travel through the handler connected in OnAttached to the parent as WM_NOTIFY.
 */
#include "platform/ui/TreeCtrl.h"

#include "platform/ui/detail/Bridge.h"

#include <QHeaderView>
#include <QSignalBlocker>
#include <QTreeWidget>

#include <algorithm>

namespace {

constexpr int kTreeDataRole = Qt::UserRole + 1;

// Null when there is no widget or it is of another class; callers test for this before using the
// view.
QTreeWidget* TreeView(const CWnd* w) { return dynamic_cast<QTreeWidget*>(w->GetWidget()); }
QTreeWidgetItem* ItemOf(HTREEITEM handle) { return reinterpret_cast<QTreeWidgetItem*>(handle); }
HTREEITEM HandleOf(QTreeWidgetItem* item) { return reinterpret_cast<HTREEITEM>(item); }

// TVI_ROOT and TVI_LAST are marker values, not addresses, so a handle must pass this test before
// ItemOf's result is dereferenced.
bool Real(HTREEITEM handle) { return handle && handle != TVI_ROOT && handle != TVI_LAST; }

}  // namespace

BOOL CTreeCtrl::Create(DWORD style, const CRect& rect, CWnd* parent, UINT id) {
  if (!parent || !parent->GetWidget()) return FALSE;
  auto* view = new QTreeWidget(parent->GetWidget());
  view->setHeaderHidden(true);
  view->setColumnCount(1);
  // Either style bit turns on the expand marks of the top-level items.
  view->setRootIsDecorated(style & (TVS_HASBUTTONS | TVS_LINESATROOT));
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  // Rows are never shortened with "...": the tree scrolls sideways to the widest, as on the
  // desktop.
  view->header()->setStretchLastSection(false);
  // The single column grows to its widest text; together with no stretching and no eliding this
  // makes the sideways scrolling work.
  view->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  view->setTextElideMode(Qt::ElideNone);
  view->setProperty(platform::ui::detail::kCtrlIdProperty, int(id));
  view->setGeometry(rect.left, rect.top, std::max(0, int(rect.Width())), std::max(0, int(rect.Height())));
  view->setVisible(style & WS_VISIBLE);
  Attach(view, true);
  return TRUE;
}

void CTreeCtrl::OnAttached() {
  QTreeWidget* view = TreeView(this);
  if (!view) return;
  QObject::connect(view, &QTreeWidget::currentItemChanged, SignalContext(),
                   [this, view](QTreeWidgetItem* now, QTreeWidgetItem* before) {
                     CWnd* parent = GetParent();
                     if (!parent || view->signalsBlocked()) return;
                     // Qt keeps the current item and the selected items apart, so the new current
                     // item is also marked selected before the parent hears of it.
                     if (now) now->setSelected(true);
                     NMTREEVIEW change{
                         {m_hWnd, UINT_PTR(GetDlgCtrlID()), TVN_SELCHANGED},
                         0,
                         {HandleOf(before), before ? LPARAM(before->data(0, kTreeDataRole).toULongLong()) : 0},
                         {HandleOf(now), now ? LPARAM(now->data(0, kTreeDataRole).toULongLong()) : 0}};
                     // The structure lives on this handler's stack, so the parent must copy what
                     // it wants to keep. Either item may be null, with data 0, as when nothing was
                     // current before.
                     parent->SendMessage(WM_NOTIFY, WPARAM(GetDlgCtrlID()), LPARAM(&change));
                   });
}

HTREEITEM CTreeCtrl::InsertItem(const char* text, HTREEITEM parent, HTREEITEM after) {
  QTreeWidget* view = TreeView(this);
  if (!view) return nullptr;
  // Blocks signals until the method returns, so a change of current item caused by the insertion
  // is not reported as the operator's.
  const QSignalBlocker quiet(view);
  auto* item = new QTreeWidgetItem(QStringList(QString::fromUtf8(text ? text : "")));
  item->setData(0, kTreeDataRole, qulonglong(0));
  QTreeWidgetItem* under = Real(parent) ? ItemOf(parent) : nullptr;
  const int count = under ? under->childCount() : view->topLevelItemCount();
  int index = count;
  if (Real(after)) {
    // With three children and `after` the second, at is 1 and the new item goes to index 2.
    // TVI_LAST, null or an item that is not a direct child of this parent leaves index at 3, the
    // end.
    const int at = under ? under->indexOfChild(ItemOf(after)) : view->indexOfTopLevelItem(ItemOf(after));
    if (at >= 0) index = at + 1;
  }
  if (under)
    under->insertChild(index, item);
  else
    view->insertTopLevelItem(index, item);
  return HandleOf(item);
}

BOOL CTreeCtrl::DeleteAllItems() {
  QTreeWidget* view = TreeView(this);
  if (!view) return FALSE;
  const QSignalBlocker quiet(view);
  // Deletes the items, so handles the program still holds must not be used afterwards.
  view->clear();
  return TRUE;
}

UINT CTreeCtrl::GetCount() const {
  QTreeWidget* view = TreeView(this);
  if (!view) return 0;
  UINT count = 0;
  // Walks the whole tree, children of collapsed items included, so the cost grows with the number
  // of items.
  for (QTreeWidgetItemIterator it(view); *it; ++it) ++count;
  return count;
}

CString CTreeCtrl::GetItemText(HTREEITEM item) const {
  return Real(item) ? CString(ItemOf(item)->text(0).toStdString()) : CString();
}

BOOL CTreeCtrl::SetItemData(HTREEITEM item, DWORD_PTR data) {
  if (!Real(item)) return FALSE;
  const QSignalBlocker quiet(TreeView(this));
  ItemOf(item)->setData(0, kTreeDataRole, qulonglong(data));
  return TRUE;
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM item) const {
  return Real(item) ? DWORD_PTR(ItemOf(item)->data(0, kTreeDataRole).toULongLong()) : 0;
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM item) const { return Real(item) && ItemOf(item)->childCount() > 0; }

BOOL CTreeCtrl::Expand(HTREEITEM item, UINT code) {
  if (!Real(item)) return FALSE;
  // Codes other than TVE_EXPAND collapse the item.
  ItemOf(item)->setExpanded(code == TVE_EXPAND);
  return TRUE;
}

BOOL CTreeCtrl::SelectItem(HTREEITEM item) {
  QTreeWidget* view = TreeView(this);
  if (!view) return FALSE;
  const QSignalBlocker quiet(view);
  // TVI_ROOT, TVI_LAST or null clears the current item, after which GetSelectedItem returns null.
  view->setCurrentItem(Real(item) ? ItemOf(item) : nullptr);
  if (Real(item)) ItemOf(item)->setSelected(true);
  return TRUE;
}

HTREEITEM CTreeCtrl::GetSelectedItem() const {
  QTreeWidget* view = TreeView(this);
  return view ? HandleOf(view->currentItem()) : nullptr;
}

HTREEITEM CTreeCtrl::GetRootItem() const {
  QTreeWidget* view = TreeView(this);
  return view && view->topLevelItemCount() > 0 ? HandleOf(view->topLevelItem(0)) : nullptr;
}

// A top-level item has no parent item, so the result is null, not TVI_ROOT.
HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM item) const { return Real(item) ? HandleOf(ItemOf(item)->parent()) : nullptr; }

HTREEITEM CTreeCtrl::GetFirstVisibleItem() const {
  QTreeWidget* view = TreeView(this);
  if (!view) return nullptr;
  // Takes the item at the viewport's top left corner, which depends on the scroll position; if
  // none is there the first top-level item stands in, and an empty tree gives null.
  QTreeWidgetItem* top = view->itemAt(0, 0);
  return top ? HandleOf(top) : GetRootItem();
}

HTREEITEM CTreeCtrl::GetNextVisibleItem(HTREEITEM item) const {
  QTreeWidget* view = TreeView(this);
  // Null after the last item ends a walk through the rows; the walk is not limited to the rows
  // that fit in the window.
  return view && Real(item) ? HandleOf(view->itemBelow(ItemOf(item))) : nullptr;
}

BOOL CTreeCtrl::GetItemRect(HTREEITEM item, CRect* rect, BOOL /*textOnly*/) const {
  QTreeWidget* view = TreeView(this);
  if (!view || !Real(item) || !rect) return FALSE;
  // The rectangle is relative to the viewport, so the viewport's offset in the view is added.
  // QRect's right and bottom are the last pixels inside, while CRect's edges lie outside, hence
  // the + 1: left 20 and width 50 give right() 69, and with an offset of 1 the result runs from 21
  // to 71.
  const QRect r = view->visualItemRect(ItemOf(item));
  const QPoint origin = view->viewport()->mapTo(view, QPoint(0, 0));
  *rect = CRect(origin.x() + r.left(), origin.y() + r.top(), origin.x() + r.right() + 1, origin.y() + r.bottom() + 1);
  return TRUE;
}
