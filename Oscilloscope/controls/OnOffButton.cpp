#include "Oscilloscope/controls/OnOffButton.h"

#include <algorithm>

namespace oscilloscope {

namespace {

COLORREF Shifted(COLORREF colour, int by) {
  const auto component = [by](int value) { return std::clamp(value + by, 0, 255); };
  return RGB(component(GetRValue(colour)), component(GetGValue(colour)), component(GetBValue(colour)));
}

// The colour `step` thirds of the way from the shade to the face, each component
// truncated toward zero.
COLORREF Between(COLORREF shade, COLORREF face, int step) {
  const auto component = [step](int from, int to) { return from + (to - from) * step / 3; };
  return RGB(component(GetRValue(shade), GetRValue(face)), component(GetGValue(shade), GetGValue(face)),
             component(GetBValue(shade), GetBValue(face)));
}

// One edge as four one-pixel lines from the outermost (the shade) to the innermost (the
// face), each a pixel shorter at both ends than the one outside it.
void DrawEdge(CDC& dc, const CRect& r, bool vertical, bool far, COLORREF shade, COLORREF face) {
  for (int step = 0; step < 4; ++step) {
    CBrush brush(Between(shade, face, step));
    CBrush* previous = dc.SelectObject(&brush);
    if (vertical) {
      const int x = far ? r.right - 1 - step : r.left + step;
      dc.PatBlt(x, r.top + step, 1, r.Height() - 2 * step, PATCOPY);
    } else {
      const int y = far ? r.bottom - 1 - step : r.top + step;
      dc.PatBlt(r.left + step, y, r.Width() - 2 * step, 1, PATCOPY);
    }
    dc.SelectObject(previous);
  }
}

}  // namespace

COLORREF COnOffButton::FaceColor() const {
  if (m_bLit) return Shifted(m_faceColor, 40);
  if (m_bDimmed) return Shifted(m_faceColor, -40);
  return m_faceColor;
}

void COnOffButton::DrawItem(LPDRAWITEMSTRUCT drawItem) {
  CDC& dc = *drawItem->pDC;
  const CRect& r = drawItem->rcItem;
  if (r.IsRectEmpty()) return;
  const COLORREF face = FaceColor();
  const bool raised = !m_bOn && !(drawItem->itemState & ODS_SELECTED);
  const COLORREF light = Shifted(face, 75);
  const COLORREF dark = Shifted(face, -75);
  const COLORREF topLeft = raised ? light : dark;
  const COLORREF bottomRight = raised ? dark : light;
  DrawEdge(dc, r, true, false, topLeft, face);
  DrawEdge(dc, r, false, false, topLeft, face);
  DrawEdge(dc, r, true, true, bottomRight, face);
  DrawEdge(dc, r, false, true, bottomRight, face);
  CRect inner = r;
  inner.DeflateRect(3, 3);
  dc.FillSolidRect(inner, face);
  dc.SetBkMode(TRANSPARENT);
  const CSize extent = dc.GetTextExtent(m_strCaption);
  dc.TextOut(r.left + (r.Width() - extent.cx) / 2, r.top + (r.Height() - extent.cy) / 2, m_strCaption);
}

}  // namespace oscilloscope
