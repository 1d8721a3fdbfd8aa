/*
 * Keeps one ScalingGeometry in step with the window, so that derived windows turn data into pixels
 * without measuring anything. Creation and resizing both store the client size first and then
 * recompute the scales from it.
 */
#include "Single/display/CScalingWnd.h"

namespace display {

COLORREF TableColour(const qzCOLORTABLE* table, int entry) {
  return table && entry >= 0 && entry < int(qzCOLOR_COUNT) ? COLORREF(table->colors[entry]) : RGB(0, 0, 0);
}

void HLine(CDC& dc, int x, int y, int width, COLORREF colour) {
  if (width > 0) dc.FillSolidRect(CRect(x, y, x + width, y + 1), colour);
}

void VLine(CDC& dc, int x, int y, int height, COLORREF colour) {
  if (height > 0) dc.FillSolidRect(CRect(x, y, x + 1, y + height), colour);
}

void CScalingWnd::SetScale(int dataRange, int physicalRange) {
  geometry_.SetRanges(dataRange, physicalRange);
  Invalidate(TRUE);
}

void CScalingWnd::ShowToolTip(int show) {
  // The flag is kept even without a tip window; OnCreate hands it on when it makes the tip.
  toolTipShown_ = show;
  if (toolTip_.m_hWnd) toolTip_.Activate(show);
}

int CScalingWnd::OnCreate(CREATESTRUCT* cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  CRect client;
  GetClientRect(&client);
  geometry_.SetSize(client.Width(), client.Height());
  geometry_.UpdateScales();
  toolTip_.CreateForOwner(this, toolTipShown_);
  return 0;
}

void CScalingWnd::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  geometry_.SetSize(cx, cy);
  geometry_.UpdateScales();
  const CRect client(0, 0, cx, cy);
  // The tip answers only inside the rectangle it was given, so it needs the new one.
  if (toolTip_.m_hWnd) toolTip_.SetToolRect(this, UINT_PTR(GetDlgCtrlID()), &client);
}

}  // namespace display
