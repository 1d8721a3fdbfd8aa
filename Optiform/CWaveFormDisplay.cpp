/*
 * Holds two controls that paint only in DrawItem: their setters store a value and invalidate, so
 * the new value shows at the next paint. For the waveform, DrawItem clears the ground, lays the
 * grid and then the trace over it, and two guards there protect the divisions and loops of the
 * drawing steps. For the coloured text, the window text is what gets painted, and SetText keeps
 * the member and the window in step.
 */
#include "Optiform/CWaveFormDisplay.h"

#include <algorithm>
#include <cmath>

namespace {

// Levels far outside the control are drawn at a distance the painter still takes.
int Row(int64_t row) { return int(std::clamp<int64_t>(row, -(1 << 20), 1 << 20)); }

void Bar(CDC& dc, int left, int top, int right, int bottom, COLORREF colour) {
  dc.FillSolidRect(CRect(left, top, right, bottom), colour);
}

}  // namespace

// ---- waveform ----

void CWaveFormDisplay::SetRange(int maximum, int minimum) {
  m_nMaximum = maximum;
  m_nMinimum = minimum;
  // Widened before subtracting, since the span of two int ends may not fit an int: 2147483647 down
  // to -2147483648 spans 4294967295.
  m_nRange = int64_t(maximum) - minimum;
  Invalidate();
}

void CWaveFormDisplay::SetOffset(int offset) {
  m_nOffset = offset;
  Invalidate();
}

void CWaveFormDisplay::SetAmplitude(int value, int phase) {
  if (!ValidPhase(phase)) return;
  m_nAmplitudes[phase] = value;
  Invalidate();
}

void CWaveFormDisplay::SetDuration(int value, int phase) {
  if (!ValidPhase(phase)) return;
  m_nDurations[phase] = value;
  Invalidate();
}

void CWaveFormDisplay::SetPhaseCount(int count) {
  // DrawTrace reads this many entries of the phase arrays, so the count may not pass their size.
  m_nPhaseCount = std::clamp(count, 0, kMaxPhases);
  Invalidate();
}

void CWaveFormDisplay::SetLevelColor(COLORREF colour) {
  m_crLevel = colour;
  Invalidate();
}

void CWaveFormDisplay::SetEdgeColor(COLORREF colour) {
  m_crEdge = colour;
  Invalidate();
}

int CWaveFormDisplay::GetAmplitude(int phase) const { return ValidPhase(phase) ? m_nAmplitudes[phase] : 0; }
int CWaveFormDisplay::GetDuration(int phase) const { return ValidPhase(phase) ? m_nDurations[phase] : 0; }

int CWaveFormDisplay::GetHeight() {
  // A height of 0 stands for "not measured yet"; measuring stores both sides, so a later GetWidth
  // usually finds its value ready.
  if (m_nHeight == 0) CacheSize();
  return m_nHeight;
}

int CWaveFormDisplay::GetWidth() {
  if (m_nWidth == 0) CacheSize();
  return m_nWidth;
}

void CWaveFormDisplay::CacheSize() {
  CRect client;
  GetClientRect(&client);
  m_nWidth = client.Width();
  m_nHeight = client.Height();
}

void CWaveFormDisplay::OnAttached() {
  COwnerDrawButton::OnAttached();
  CacheSize();
}

void CWaveFormDisplay::OnSize(UINT type, int cx, int cy) {
  COwnerDrawButton::OnSize(type, cx, cy);
  CacheSize();
}

void CWaveFormDisplay::DrawItem(LPDRAWITEMSTRUCT drawItem) {
  CDC& dc = *drawItem->pDC;
  const CRect& item = drawItem->rcItem;
  dc.FillSolidRect(item, RGB(0, 0, 0));
  const int w = item.Width();
  const int h = item.Height();
  // Below 10 pixels a cell would be 0 wide or high, and the line loops of DrawGrid would never
  // advance.
  if (w < 10 || h < 10) return;  // no room for the grid's cells
  DrawGrid(dc, w, h);
  // DrawTrace divides by the range.
  if (m_nRange != 0) DrawTrace(dc, w, h);
}

void CWaveFormDisplay::DrawGrid(CDC& dc, int w, int h) {
  const int cw = w / 10;
  const int ch = h / 10;
  const int y0 = 5 * ch;
  const int gw = 10 * cw;
  const int middle = gw / 2;
  for (int y = 0; y <= h; y += ch) Bar(dc, 0, y, gw, y + 1, m_crGrid);
  for (int x = 0; x <= w; x += cw) Bar(dc, x, 0, x + 1, gw, m_crGrid);
  for (int k = 0; k < 50; ++k) {
    // Five ticks to a cell; multiplying before dividing spreads the rounding, so cells of 12 get
    // ticks at 0, 2, 4, 7 and 9 and the next cell starts exactly at 12.
    const int x = cw * k / 5;
    Bar(dc, x, y0 - 1, x + 1, y0 + 2, m_crGrid);
    const int y = ch * k / 5;
    Bar(dc, middle - 1, y, middle + 2, y + 1, m_crGrid);
  }
}

void CWaveFormDisplay::DrawTrace(CDC& dc, int w, int h) {
  const int n = std::clamp<int>(m_nPhaseCount, 0, kMaxPhases);
  // 64 bits wide, because 250 int durations can add up past an int.
  int64_t total = 0;
  for (int i = 0; i < n; ++i) total += m_nDurations[i];
  if (total == 0) return;
  const int y0 = 5 * (h / 10);
  const int64_t width = w - 5;
  // Rows grow downwards, so a positive offset is subtracted. The full range spans the height: with
  // h 200 and range 3000, an offset of 750 lies 50 rows above y0. The product is taken in 64 bits
  // before the division.
  const int base = Row(y0 - int64_t(h) * m_nOffset / m_nRange);
  int x = 0;
  int previous = y0;
  // Takes its ends in either order, and reads x by reference, so it draws at the place the trace
  // has reached.
  const auto edge = [&](int from, int to) { Bar(dc, x, std::min(from, to), x + 2, std::max(from, to) + 1, m_crEdge); };
  for (int i = 0; i < n; ++i) {
    // Each width is rounded down: three equal durations over 100 pixels get 33 each, and the pixel
    // left over goes to the closing piece.
    const int segment = int(width * m_nDurations[i] / total);
    // Amplitudes count from the offset level, not from the zero line.
    const int level = Row(base - int64_t(h) * m_nAmplitudes[i] / m_nRange);
    edge(previous, level);
    Bar(dc, x, level, x + segment, level + 2, m_crLevel);
    x += segment;
    previous = level;
  }
  const int rest = int(width - x + 1);
  if (rest <= 0) return;
  edge(previous, base);
  Bar(dc, x, base, x + rest, base + 2, m_crLevel);
}

// ---- coloured text ----

void CColorDisplay::SetNumber(int value) {
  CString text;
  text.Format("%4d", value);
  SetText(text);
}

void CColorDisplay::SetFloat(float value, CString format) {
  CString text;
  if (!format.IsEmpty()) {
    // Formatting takes variable arguments, where a floating value travels as a double.
    text.Format(format.c_str(), double(value));
  } else {
    // The truncated magnitude decides; a value that is no number takes the short form.
    const bool wide = std::isfinite(value) && std::fabs(std::trunc(value)) >= 20.0f;
    // Truncation lets 19.96 keep its decimal and read 20.0, while 20.4 reads 20.
    text.Format(wide ? "%4.0f" : "%4.1f", double(value));
  }
  SetText(text);
}

void CColorDisplay::SetText(CString text) {
  m_strText = text;
  SetWindowText(text);
  Invalidate();
}

void CColorDisplay::SetTextColor(COLORREF colour) {
  m_crText = colour;
  Invalidate();
}

void CColorDisplay::SetBackgroundColor(COLORREF colour) {
  m_crBackground = colour;
  // A transparent display skips its ground, so the new colour would not show.
  m_bTransparent = FALSE;
  Invalidate();
}

CSize CColorDisplay::GetTextExtent(CDC* dc, CString text) const { return dc ? dc->GetTextExtent(text) : CSize(); }

CSize CColorDisplay::GetFloatExtent(CDC* dc, float value) const {
  CString text;
  text.Format("%4.1f", double(value));
  return GetTextExtent(dc, text);
}

// Reports the ground as erased without touching it; DrawItem fills it, unless the display is
// transparent.
BOOL CColorDisplay::OnEraseBkgnd(CDC*) { return TRUE; }

void CColorDisplay::DrawItem(LPDRAWITEMSTRUCT drawItem) {
  CDC& dc = *drawItem->pDC;
  const CRect& item = drawItem->rcItem;
  // The window text wins: a text assigned straight to m_strText is replaced here, so changes have
  // to go through SetText or SetWindowText.
  m_strText = GetWindowText();
  if (!m_bTransparent) {
    CBrush ground(m_crBackground);
    CBrush* old = dc.SelectObject(&ground);
    dc.Rectangle(item);
    // The brush is a local of this block, so the old one goes back before it is destroyed.
    dc.SelectObject(old);
  }
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(m_crText);
  CPen pen(PS_SOLID, 1, m_crText);
  CPen* oldPen = dc.SelectObject(&pen);
  const CSize size = GetTextExtent(&dc, m_strText);
  const int w = item.Width();
  const int h = item.Height();
  // A text wider than the control starts left of it: 30 pixels centred in 20 start at -5 and lose
  // both ends, while right alignment starts at -10 and loses only the beginning.
  const int x = m_bRightAlign ? w - size.cx : m_bLeftAlign ? 0 : w / 2 - size.cx / 2;
  dc.TextOut(x, h / 2 - size.cy / 2, m_strText);
  dc.SelectObject(oldPen);
}
