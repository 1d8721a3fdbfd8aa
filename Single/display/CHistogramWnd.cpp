/*
 * Draws a live histogram of spike intervals and describes the bar under the pointer. A new spike
 * or setting goes into the histogram first; ResizeBars then turns the changed counts into
 * rectangles and invalidates the window, and OnPaint fills them. The bars get their place when the
 * window is created and have no height before that. Counting and resizing run under lock_, which
 * ReadOut takes too, so the read-out is refreshed only after an update has released it.
 */
#include "Single/display/CHistogramWnd.h"

#include "Single/display/SpikeDisplayHost.h"

#include <algorithm>
#include <cstdio>

namespace display {

namespace {
// One bit per bin, so the bin count must stay below 32; 25 bins give 0x1FFFFFF.
constexpr uint32_t kAllBars = (1u << IntervalHistogram::kBins) - 1;
}

int CHistogramWnd::OnCreate(CREATESTRUCT* cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  LayOutBars();
  toolTip_.CreateForOwner(this, toolTipShown_);
  // SetBarColor only stores the colour while there is no tool tip window, so it is applied here.
  toolTip_.SetTextColor(barColour_);
  return 0;
}

void CHistogramWnd::LayOutBars() {
  CRect client;
  GetClientRect(&client);
  const int w = client.Width() / IntervalHistogram::kBins;
  for (int i = 0; i < IntervalHistogram::kBins; ++i) {
    CHistoryBar& bar = bars_[size_t(i)];
    // Integer division drops the remainder: a client 510 wide gives w = 20, bar 3 spans 61 to 81,
    // and the spare pixels stay at the right.
    const int left = 1 + i * w;
    bar.fullHeight = client.Height();
    bar.bar = CRect(left, client.Height(), left + w, client.Height());
    bar.column = CRect(left, 0, left + w, client.Height());
  }
  ResizeBars(kAllBars);
}

void CHistogramWnd::ResizeBars(uint32_t bins) {
  for (int i = 0; i < IntervalHistogram::kBins; ++i) {
    if (!((bins >> i) & 1u)) continue;
    CHistoryBar& bar = bars_[size_t(i)];
    bar.count = histogram_.Count(i);
    // The product is 64-bit so that it cannot overflow, and the bar stops at full height: of 200
    // pixels, count 30 over 100 gives 60 and count 150 gives 200.
    const int64_t height = std::min<int64_t>(bar.fullHeight, int64_t(bar.fullHeight) * bar.count / std::max(1, bar.denominator));
    bar.bar.top = bar.bar.bottom - int(height);
  }
  if (bins && m_hWnd) Invalidate(TRUE);
}

void CHistogramWnd::AddSpike(uint64_t time) {
  {
    std::lock_guard guard(lock_);
    ResizeBars(histogram_.AddSpike(time));
  }
  // ShowReadOut locks again through ReadOut, and std::mutex is not recursive, so this stays
  // outside the guarded block.
  if (toolTip_.m_hWnd && toolTip_.IsWindowVisible()) ShowReadOut();
}

void CHistogramWnd::SetBinWidth(int milliseconds) {
  std::lock_guard guard(lock_);
  histogram_.SetBinWidth(milliseconds);
  ResizeBars(kAllBars);
}

void CHistogramWnd::SetHistoryLength(int intervals) {
  std::lock_guard guard(lock_);
  histogram_.SetHistoryLength(intervals);
  for (CHistoryBar& bar : bars_) bar.denominator = histogram_.HistoryLength();
  ResizeBars(kAllBars);
}

void CHistogramWnd::Reset() {
  std::lock_guard guard(lock_);
  histogram_.Reset();
  ResizeBars(kAllBars);
}

void CHistogramWnd::ZeroBars() {
  std::lock_guard guard(lock_);
  histogram_.ZeroBins();
  ResizeBars(kAllBars);
}

void CHistogramWnd::SetBkColor(COLORREF color) {
  background_ = color;
  Invalidate(TRUE);
}

void CHistogramWnd::SetBarColor(COLORREF color) {
  barColour_ = color;
  if (toolTip_.m_hWnd) toolTip_.SetTextColor(color);
  Invalidate(TRUE);
}

void CHistogramWnd::ShowToolTip(int show) {
  toolTipShown_ = show;
  if (toolTip_.m_hWnd) toolTip_.Activate(show);
}

const CHistoryBar* CHistogramWnd::GetBar(int index) const {
  return index >= 0 && index < IntervalHistogram::kBins ? &bars_[size_t(index)] : nullptr;
}

BOOL CHistogramWnd::PreTranslateMessage(MSG* msg) {
  if (toolTip_.m_hWnd) toolTip_.RelayEvent(msg);
  return CWnd::PreTranslateMessage(msg);
}

void CHistogramWnd::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  CBrush back(background_);
  CBrush* old = dc.SelectObject(&back);
  dc.Rectangle(client);
  // The old brush goes back before `back` is destroyed, as a GDI object must not be deleted while
  // selected.
  dc.SelectObject(old);
  CPen grid(PS_SOLID, 1, RGB(48, 48, 48));
  CPen* oldPen = dc.SelectObject(&grid);
  for (int y : {(3 * client.Height()) / 4, client.Height() / 2, client.Height() / 4}) {
    dc.MoveTo(0, y);
    dc.LineTo(client.Width(), y);
  }
  dc.SelectObject(oldPen);
  for (const CHistoryBar& bar : bars_)
    if (!bar.bar.IsRectEmpty()) dc.FillSolidRect(bar.bar, barColour_);
}

void CHistogramWnd::OnMouseMove(UINT flags, CPoint point) {
  pointer_ = point;
  ShowReadOut();
  CWnd::OnMouseMove(flags, point);
}

void CHistogramWnd::ReadOut(CPoint point, CString* tip, int* count, CString* range) const {
  std::lock_guard guard(lock_);
  char text[96];
  const int width = histogram_.BinWidth();
  for (int i = 0; i < IntervalHistogram::kBins; ++i) {
    // The column is hit at any height, even over an empty bar. Width 4 and bin 3 read "12ms-16ms";
    // a point outside the columns falls through to the total with an empty range.
    if (!bars_[size_t(i)].column.PtInRect(point)) continue;
    *count = std::min(bars_[size_t(i)].count, histogram_.HistoryLength());
    std::snprintf(text, sizeof text, "%dms-%dms", width * i, width * (i + 1));
    *range = text;
    std::snprintf(text, sizeof text, "n:%d, Range:%s", *count, range->c_str());
    *tip = text;
    return;
  }
  *count = histogram_.Total();
  *range = CString();
  std::snprintf(text, sizeof text, "n:%d", *count);
  *tip = text;
}

void CHistogramWnd::ShowReadOut() {
  CString tip, range;
  int count = 0;
  ReadOut(pointer_, &tip, &count, &range);
  if (ISpikeDisplayHost* host = HostOf(this)) {
    host->DisplayMessage(CString(), 0);
    host->DisplayMessage(CString(), 1);
    host->DisplayMessage(CString(), 2);
    host->DisplayMessage(CString(std::to_string(count)), 3);
    host->DisplayMessage(range, 4);
  }
  if (toolTipShown_ && toolTip_.m_hWnd) {
    toolTip_.SetText1(tip);
    toolTip_.UpdateText(this, UINT(GetDlgCtrlID()));
  }
}

}  // namespace display
