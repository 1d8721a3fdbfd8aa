/*
 * Keeps the list in step with the colour table: OnAttached adds one item per table entry, so an
 * item's index is also the index that DrawItem paints and FindColor returns.
 */
#include "Oscilloscope/controls/ColorComboEx.h"

namespace oscilloscope {

CColorComboEx::CColorComboEx()
    : colors_{0x000df9, 0x0076f9, 0x00a2f9, 0x00ecf9, 0x00f9ae, 0x00ffae, 0x00f94a,
              0x8ff900, 0xf2f900, 0xf98f00, 0xf80189, 0xf900e6, 0x5e00f9} {}

int CColorComboEx::FindColor(COLORREF color) const {
  for (size_t i = 0; i < colors_.size(); ++i)
    if (colors_[i] == color) return int(i);
  return 0;
}

void CColorComboEx::OnAttached() {
  COwnerDrawComboBox::OnAttached();
  for (size_t i = 0; i < colors_.size(); ++i) AddString("");
  SetCurSel(0);
}

void CColorComboEx::DrawItem(LPDRAWITEMSTRUCT drawItem) {
  const int index = int(drawItem->itemID);
  // A combo box with nothing to draw passes itemID -1, which becomes index -1 here and paints
  // nothing.
  if (index < 0 || index >= int(colors_.size())) return;
  CRect swatch = drawItem->rcItem;
  swatch.DeflateRect(2, 2);
  CDC& dc = *drawItem->pDC;
  dc.FillSolidRect(swatch, colors_[size_t(index)]);
  CPen black(PS_SOLID, 1, RGB(0, 0, 0));
  CPen* previous = dc.SelectObject(&black);
  dc.Rectangle(swatch);
  dc.SelectObject(previous);
}

}  // namespace oscilloscope
