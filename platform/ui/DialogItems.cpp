/*
 * Finds child controls by id and reads, moves, shows or selects in them, with rectangles in the
 * parent's client coordinates. A lookup that finds nothing makes the call do nothing, or return an
 * empty rectangle or the fallback. MoveItem takes the sizes it has to keep from ItemRect, which
 * converts through ChildRect.
 */
#include "platform/ui/DialogItems.h"

#include "platform/ui/Controls.h"

#include <algorithm>

CRect ItemRect(const CWnd& parent, int id) {
  const CWnd* control = parent.GetDlgItem(id);
  return control ? ChildRect(parent, *control) : CRect();
}

CRect ChildRect(const CWnd& parent, const CWnd& child) {
  CRect rect;
  child.GetWindowRect(&rect);
  CPoint topLeft(rect.left, rect.top), bottomRight(rect.right, rect.bottom);
  parent.ScreenToClient(&topLeft);
  parent.ScreenToClient(&bottomRight);
  return CRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
}

void MoveItem(const CWnd& parent, int id, int x, int y, int width, int height) {
  CWnd* control = parent.GetDlgItem(id);
  if (!control) return;
  const CRect now = ItemRect(parent, id);
  control->MoveWindow(x, y, width < 0 ? now.Width() : std::max(0, width), height < 0 ? now.Height() : std::max(0, height));
}

void ShowItem(const CWnd& parent, int id, bool show) {
  if (CWnd* control = parent.GetDlgItem(id)) control->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

int ComboSelectedData(const CWnd& parent, int id, int fallback) {
  // The cast is unchecked, so the id has to name a combo box.
  auto* combo = static_cast<CComboBox*>(parent.GetDlgItem(id));
  if (!combo || combo->GetCurSel() < 0) return fallback;
  return int(combo->GetItemData(combo->GetCurSel()));
}

void ComboSelectData(const CWnd& parent, int id, uint32_t data, bool clearFirst) {
  auto* combo = static_cast<CComboBox*>(parent.GetDlgItem(id));
  if (!combo) return;
  if (clearFirst) combo->SetCurSel(-1);
  // Item data is compared in its low 32 bits, so a row stored with -1 is found by 0xFFFFFFFF.
  for (int row = 0; row < combo->GetCount(); ++row)
    if (uint32_t(combo->GetItemData(row)) == data) {
      combo->SetCurSel(row);
      return;
    }
}
