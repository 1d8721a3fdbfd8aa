/*
 * Draws two previews on the shared scales. The strip chart holds its history only as pixels on the
 * screen: AddPreview shifts them left and draws one new column directly, so a repaint leaves an
 * empty chart. The distribution stores its variance, range and threshold instead and rebuilds the
 * whole picture in OnPaint. Both fill their own background there because their erase handlers do
 * nothing, and both set default scales at creation, so other ranges have to be set afterwards.
 */
#include "Single/display/CStripDisp.h"

#include "Single/display/SpikeDisplayHost.h"
#include "Single/display/core/PreviewColumns.h"
#include "platform/ui/WindowClass.h"

#include <cmath>
#include <cstdio>

namespace display {

BOOL RegisterDisplayClass(const char* name, UINT cursor) {
  WNDCLASS wc{};
  wc.style = CS_OWNDC | CS_DBLCLKS;
  wc.hCursor = cursor ? LoadCursor(nullptr, cursor) : nullptr;
  wc.lpszClassName = name;
  return AfxRegisterClass(&wc);
}

// ---- strip ----

BOOL CStripDisp::PreCreateWindow(CREATESTRUCT& cs) {
  if (!RegisterDisplayClass(kClassName, IDC_CROSS)) return FALSE;
  cs.lpszClass = kClassName;
  return CScalingWnd::PreCreateWindow(cs);
}

int CStripDisp::OnCreate(CREATESTRUCT* cs) {
  if (CScalingWnd::OnCreate(cs) == -1) return -1;
  SetScale(32767, 5000);
  thresholdShown_ = 0;
  return 0;
}

BOOL CStripDisp::PreTranslateMessage(MSG* msg) {
  if (toolTip_.m_hWnd) toolTip_.RelayEvent(msg);
  return CScalingWnd::PreTranslateMessage(msg);
}

void CStripDisp::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(client, Colour(kColourBackground));
}

void CStripDisp::AddPreview(const qzPKT_PREVIEW* preview, BOOL gridMark) {
  const ScalingGeometry& g = geometry_;
  // A report that comes while the window can't be drawn is dropped, not kept for later.
  if (!preview || !m_hWnd || !g.Drawable()) return;
  const int low = mode_ == 0 ? preview->spikeMin : preview->envMin;
  const int high = mode_ == 0 ? preview->spikeMax : preview->envMax;
  const int lowRow = g.RowOf(low);
  const int highRow = g.RowOf(high);
  const int x = g.plotWidth;

  // Only the plot moves: the columns right of it are background, and the new column is
  // drawn whole, so the screen shows anew no more than that column.
  const CRect plot(0, 0, x + 1, g.height);
  CClientDC dc(this);
  // Scroll and clip rectangle are the same, so pixels outside the plot stay put. No update region
  // is requested, so the uncovered column has to be painted at once by the lines below.
  dc.ScrollDC(-1, 0, &plot, &plot, nullptr, nullptr);
  VLine(dc, x, 0, g.height, Colour(kColourBackground));
  if (gridShown_) {
    if (gridMark) {
      VLine(dc, x, g.top, g.bottom - g.top + 1, Colour(kColourGrid));
    } else {
      // Between marks a column gets eleven dots, the middle and five on either side, which join up
      // into horizontal grid lines as columns follow one another.
      dc.SetPixel(x, g.middle, Colour(kColourGridMiddle));
      for (int i = 1; i <= 5; ++i) {
        dc.SetPixel(x, g.middle + (i * g.halfHeight) / 5, Colour(kColourGrid));
        dc.SetPixel(x, g.middle - (i * g.halfHeight) / 5, Colour(kColourGrid));
      }
    }
  }
  // Rows grow downwards, so the high value has the smaller row. The 1 includes both ends: rows 40
  // to 60 give 21 pixels, and equal values still give one.
  VLine(dc, x, highRow, lowRow - highRow + 1, Colour(StripColourEntry(preview->unitMask)));
  if (thresholdShown_) dc.SetPixel(x, g.RowUnclipped(threshold_), Colour(kColourThreshold));
}

void CStripDisp::OnMouseMove(UINT flags, CPoint point) {
  char text[96];
  ISpikeDisplayHost* host = HostOf(this);
  std::snprintf(text, sizeof text, "%i %s", int(geometry_.ValueAt(point.y)), host ? host->GetAnaUnits().c_str() : "");
  if (host)
    for (int pane = 0; pane < 5; ++pane) host->DisplayMessage(pane == 3 ? CString(text) : CString(), pane);
  if (IsToolTipShown()) {
    toolTip_.SetText1(text);
    toolTip_.UpdateText(this, UINT(GetDlgCtrlID()));
  }
  CScalingWnd::OnMouseMove(flags, point);
}

// ---- distribution ----

BOOL CDistDisp::PreCreateWindow(CREATESTRUCT& cs) {
  if (!RegisterDisplayClass(kClassName, IDC_CROSS)) return FALSE;
  cs.lpszClass = kClassName;
  return CScalingWnd::PreCreateWindow(cs);
}

int CDistDisp::OnCreate(CREATESTRUCT* cs) {
  if (CScalingWnd::OnCreate(cs) == -1) return -1;
  threshold_ = 0;
  thresholdShown_ = 0;
  SetScale(255, 5000);
  variance_ = 0;
  return 0;
}

void CDistDisp::SetDistribution(double variance, int low, int high) {
  variance_ = variance;
  rangeLow_ = low;
  rangeHigh_ = high;
  Invalidate(TRUE);
}

void CDistDisp::SetThreshold(int value) {
  threshold_ = value;
  Invalidate(TRUE);
}

void CDistDisp::OnPaint() {
  CPaintDC dc(this);
  const ScalingGeometry& g = geometry_;
  CRect client;
  GetClientRect(&client);
  // Filled before the size check, so a window too small to plot in still shows its background.
  dc.FillSolidRect(client, Colour(kColourBackground));
  if (!g.Drawable()) return;
  if (gridShown_) {
    VLine(dc, 2, 2, 2 * g.halfHeight + 1, Colour(kColourGrid));
    VLine(dc, g.plotWidth + 2, 2, 2 * g.halfHeight + 1, Colour(kColourGrid));
    HLine(dc, 2, g.middle, g.plotWidth, Colour(kColourContinuous));
    for (int i = 1; i <= 5; ++i) {
      HLine(dc, 2, g.middle + (i * g.halfHeight) / 5, g.plotWidth, Colour(kColourGrid));
      HLine(dc, 2, g.middle - (i * g.halfHeight) / 5, g.plotWidth, Colour(kColourGrid));
    }
  }
  const int highRow = g.RowOf(rangeHigh_);
  dc.FillSolidRect(CRect(2, highRow, 4, g.RowOf(rangeLow_) + 1), Colour(kColourContinuous));
  DrawProfile(dc);
  if (thresholdShown_) HLine(dc, 3, g.RowUnclipped(threshold_), g.plotWidth, Colour(kColourThreshold));
}

void CDistDisp::DrawProfile(CDC& dc) {
  const ScalingGeometry& g = geometry_;
  // Written as a negated comparison so that a NaN variance is turned away too; a yScale of 0 would
  // divide by zero below.
  if (!(variance_ > 0) || g.halfHeight < 1 || g.yScale == 0) return;
  for (int k = 0; k < g.halfHeight; ++k) {
    // yScale holds rows per data unit times 65536, so this turns a row distance back into data
    // units. With a yScale of 32768, row 10 is 20 units out; a variance of 400 then gives
    // exp(-0.5), about 0.607, and a plotWidth of 200 a line of 121 pixels. The 64-bit shift keeps
    // large rows from overflowing.
    const double d = double((int64_t(k) << 16) / g.yScale);
    const double w = std::exp(-d * d / (2 * variance_)) * g.plotWidth;
    // The curve only narrows away from the middle, so once a line is under one pixel the rows
    // further out have nothing to draw.
    if (!(w >= 1)) break;
    HLine(dc, 2, g.middle - k, int(w), Colour(kColourContinuous));
    HLine(dc, 2, g.middle + k, int(w), Colour(kColourContinuous));
  }
}

}  // namespace display
