/*
 * Draws preview reports as a sweep of one-pixel columns that wraps at the right edge of its strip,
 * and a line-noise curve beside the strip in mode 1. AddPreview stores each report in the rings
 * and draws just its column straight to the window; OnPaint rebuilds the whole picture from the
 * rings and the cursors. Both paths share the column drawing methods, so they must agree on where
 * the cursor stands: at the next free column, with the newest report just left of it. Layout sets
 * the panels and has to run before anything can be drawn.
 */
#include "Single/display/CPrevDisp.h"

#include "Single/display/CScalingWnd.h"
#include "Single/display/CStripDisp.h"
#include "platform/ui/WindowClass.h"

#include <algorithm>
#include <cstring>

namespace display {

namespace {

void Column(CDC& dc, int x, int top, int height, COLORREF colour) { VLine(dc, x, top, height, colour); }
void Row(CDC& dc, int x, int y, int width, COLORREF colour) { HLine(dc, x, y, width, colour); }

// A strip too narrow for a column and its cursor draws nothing.
bool Usable(const CPrevDisp::Panel& panel) { return panel.width >= 2 && panel.half >= 1; }

}  // namespace

BOOL CPrevDisp::PreCreateWindow(CREATESTRUCT& cs) {
  if (!RegisterDisplayClass(kClassName, 0)) return FALSE;
  cs.lpszClass = kClassName;
  return CWnd::PreCreateWindow(cs);
}

COLORREF CPrevDisp::Colour(int entry) const { return TableColour(colourTable_, entry); }

int CPrevDisp::OnCreate(CREATESTRUCT* cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  CRect client;
  GetClientRect(&client);
  Layout(client.Width(), client.Height());
  return 0;
}

void CPrevDisp::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  Layout(cx, cy);
}

// For 300 by 200, strip A gets left 4, width 180, middle 100 and half 95; the trace starts at 194
// with width 100; strip B gets width 292, middle 86 and half 81; the class row is 184. Very small
// windows give zero or negative sizes, which the drawing code checks for before use.
CPrevDisp::Panels CPrevDisp::PanelsFor(int width, int height) {
  Panels panels;
  panels.stripA = Panel{4, (2 * width) / 3 - 20, height / 2, height / 2 - 5};
  panels.trace = Panel{panels.stripA.width + 14, width - panels.stripA.width - 20, height / 2, height / 2 - 5};
  panels.stripB = Panel{4, width - 8, height / 2 - 14, height / 2 - 19};
  panels.classRow = height - 16;
  return panels;
}

void CPrevDisp::Layout(int width, int height) {
  width_ = width;
  height_ = height;
  const Panels panels = PanelsFor(width, height);
  stripA_ = panels.stripA;
  trace_ = panels.trace;
  stripB_ = panels.stripB;
  classRow_ = panels.classRow;
  cursor0_ = cursor1_ = 4;
  // A new size discards the stored columns and the trace, and both cursors return to the left
  // edge.
  rings_.count = 0;
  traceCount_ = 0;
}

void CPrevDisp::Reset() {
  cursor1_ = stripA_.left;
  cursor0_ = stripB_.left;
  rings_.count = 0;
  rings_.index = 0;
  traceCount_ = 0;
  Invalidate(TRUE);
}

void CPrevDisp::SetMode(int mode) {
  if (mode == mode_) return;
  // Nothing is lost by switching: each stored report holds both bands and both cursors move
  // together, so the repaint can rebuild the other mode's columns.
  mode_ = mode;
  Invalidate(TRUE);
}

void CPrevDisp::SetRanges(int mode1Range, int mode0Range, int traceRange) {
  // Zero keeps the old range, which also keeps traceRange_ usable as a divisor in DrawTracePanel.
  if (mode1Range) mode1Range_ = mode1Range;
  if (mode0Range) mode0Range_ = mode0Range;
  if (traceRange) traceRange_ = traceRange;
  Invalidate(TRUE);
}

int CPrevDisp::Advance(int cursor, const Panel& panel) {
  // With left 4 and width 180 the last column is 183, so 182 goes to 183 and 183 goes back to 4.
  return cursor + 1 >= panel.left + panel.width ? panel.left : cursor + 1;
}

void CPrevDisp::AddPreview(const qzPKT_PREVIEW* preview, BOOL gridMark) {
  // Without a window the report is dropped, not stored for later.
  if (!preview || !m_hWnd) return;
  const PreviewRings::Entry entry{gridMark != FALSE, preview->rawMin, preview->rawMax, preview->contMin,
                                  preview->contMax, preview->unitMask};
  rings_.Add(entry);
  CClientDC dc(this);
  AddColumn(dc, entry);
}

void CPrevDisp::AddColumn(CDC& dc, const PreviewRings::Entry& entry) {
  const bool mode1 = mode_ != 0;
  const Panel& shown = mode1 ? stripA_ : stripB_;
  // The report is already in the rings here, but neither cursor moves while the shown strip is too
  // small.
  if (!Usable(shown)) return;
  int& cursor = mode1 ? cursor1_ : cursor0_;
  int& other = mode1 ? cursor0_ : cursor1_;
  // Wipes both the column of the previous sweep and the cursor line that the last call left here.
  Column(dc, cursor, 0, height_, Colour(kColourBackground));
  DrawColumnGrid(dc, cursor, shown, entry.gridMark, mode1);
  if (mode1) DrawMode1Column(dc, cursor, entry);
  else DrawMode0Column(dc, cursor, entry);
  cursor = Advance(cursor, shown);
  Column(dc, cursor, 0, height_, Colour(kColourContinuous));
  // The hidden strip's cursor wraps at its own width, so it has to be stepped separately to stay
  // right for a mode switch.
  other = Advance(other, mode1 ? stripB_ : stripA_);
}

void CPrevDisp::DrawColumnGrid(CDC& dc, int x, const Panel& panel, bool gridMark, bool mode1) {
  const COLORREF grid = Colour(kColourGrid);
  // A grid mark fills the strip's height: middle 100 and half 95 cover rows 5 to 195, which is 2 *
  // 95 + 1 pixels.
  if (gridMark) {
    Column(dc, x, panel.middle - panel.half, 2 * panel.half + 1, grid);
    return;
  }
  // Single dots at the rows where OnPaint draws its horizontal lines restore what clearing the
  // column erased; mode 1 has two more such rows.
  dc.SetPixel(x, panel.middle - panel.half, grid);
  dc.SetPixel(x, panel.middle, grid);
  dc.SetPixel(x, panel.middle + panel.half, grid);
  if (mode1) {
    dc.SetPixel(x, panel.middle - panel.half / 2, grid);
    dc.SetPixel(x, panel.middle + panel.half / 2, grid);
  }
}

void CPrevDisp::DrawMode0Column(CDC& dc, int x, const PreviewRings::Entry& entry) {
  const int mark = ClassMarkEntry(entry.unitFlags);
  // The mark reaches five rows to either side of the class row, so row 184 gives 179 to 189. A
  // negative entry leaves just the grid dot.
  if (mark >= 0) Column(dc, x, classRow_ - 5, 11, Colour(mark));
  else dc.SetPixel(x, classRow_, Colour(kColourGrid));
  const ColumnBar bar = Mode0Bar(entry.low0, entry.high0, mode0Range_, mode1Range_, stripB_.middle, stripB_.half);
  Column(dc, x, bar.top, bar.height, Colour(bar.saturated ? kColourSaturated : kColourContinuous));
}

void CPrevDisp::DrawMode1Column(CDC& dc, int x, const PreviewRings::Entry& entry) {
  const ColumnBar bar = Mode1Bar(entry.low1, entry.high1, mode1Range_, stripA_.middle, stripA_.half);
  Column(dc, x, bar.top, bar.height, Colour(bar.saturated ? kColourSaturated : kColourContinuous));
}

void CPrevDisp::RebuildColumns(CDC& dc, const Panel& panel, int cursor, bool mode1) {
  // One column fewer than the width, so the cursor's own column stays free; with fewer reports the
  // rest of the strip stays empty.
  const int columns = std::min(rings_.count, panel.width - 1);
  int x = cursor;
  for (int back = 0; back < columns; ++back) {
    // Walks left from the cursor, newest report first. With left 4, width 180 and the cursor at 6,
    // the reports land at 5, 4, 183, 182 and so on.
    x = x <= panel.left ? panel.left + panel.width - 1 : x - 1;
    const PreviewRings::Entry& entry = rings_.Back(back);
    // The grid column goes first so that the band lies on top of it.
    if (entry.gridMark) Column(dc, x, panel.middle - panel.half, 2 * panel.half + 1, Colour(kColourGrid));
    if (mode1) DrawMode1Column(dc, x, entry);
    else DrawMode0Column(dc, x, entry);
  }
}

void CPrevDisp::OnPaint() {
  CPaintDC dc(this);
  // OnEraseBkgnd paints nothing, so the whole client area is filled here.
  dc.FillSolidRect(CRect(0, 0, width_, height_), Colour(kColourBackground));
  const COLORREF grid = Colour(kColourGrid);
  if (mode_ == 0) {
    if (!Usable(stripB_)) return;
    for (int row : {stripB_.middle - stripB_.half, stripB_.middle, stripB_.middle + stripB_.half})
      Row(dc, stripB_.left, row, stripB_.width, grid);
    Row(dc, 4, classRow_, width_ - 8, grid);
    RebuildColumns(dc, stripB_, cursor0_, false);
  } else {
    if (!Usable(stripA_)) return;
    const Panel& a = stripA_;
    for (int row : {a.middle - a.half, a.middle - a.half / 2, a.middle, a.middle + a.half / 2, a.middle + a.half})
      Row(dc, a.left, row, a.width, grid);
    RebuildColumns(dc, stripA_, cursor1_, true);
    // The background has just been filled, so the panel needs no clearing of its own.
    DrawTracePanel(dc, false);
  }
}

void CPrevDisp::AddLncPreview(const qzPKT_LNC_PREVIEW* preview, uint32_t clock, uint32_t lineFrequency) {
  if (!preview) return;
  // The length comes from the packet's array, so traceSamples_ must be at least as large. The
  // samples are kept in mode 0 too, ready for a later repaint in mode 1.
  std::memcpy(traceSamples_.data(), preview->wave, sizeof preview->wave);
  traceCount_ = TracePointCount(clock, lineFrequency);
  if (mode_ == 1 && m_hWnd) {
    CClientDC dc(this);
    DrawTracePanel(dc, true);
  }
}

void CPrevDisp::DrawTracePanel(CDC& dc, bool clear) {
  const Panel& t = trace_;
  if (t.width < 1 || t.half < 1) return;
  // A live update must remove the previous curve, and this fill keeps to the trace panel so that
  // the strip's columns survive.
  if (clear) dc.FillSolidRect(CRect(t.left, 0, t.left + t.width, height_), RGB(0, 0, 0));
  for (int x : {t.left, t.left + t.width / 3, t.left + (2 * t.width) / 3, t.left + t.width})
    Column(dc, x, t.middle - t.half, 2 * t.half + 1, RGB(80, 80, 80));
  Row(dc, t.left, t.middle, t.width, RGB(64, 64, 64));
  // Integer division rounds toward zero for both signs, so the lines mirror each other: half 95
  // puts them 95, 71 and 47 rows from the middle.
  for (int sign : {-1, 1}) {
    Row(dc, t.left, t.middle + sign * t.half, t.width, RGB(96, 0, 0));
    Row(dc, t.left, t.middle + sign * (3 * t.half) / 4, t.width, RGB(80, 80, 0));
    Row(dc, t.left, t.middle + sign * t.half / 2, t.width, RGB(0, 96, 0));
  }
  if (traceCount_ <= 0) return;
  // Horizontal step in 16.16 fixed point, which keeps fractions of a pixel: width 100 and 250
  // points give 26214, about 0.4 pixel, and the last point lands 99 pixels from the left.
  const uint32_t step = uint32_t(uint64_t(t.width * 65536.0) / uint32_t(traceCount_));
  // Holds as many points as traceSamples_ has samples, so traceCount_ must not exceed 300.
  CPoint points[300];
  uint32_t at = 0;
  for (int i = 0; i < traceCount_; ++i, at += step)
    points[i] = CPoint(t.left + int(at >> 16), t.middle - int(int64_t(traceSamples_[size_t(i)]) * t.half / traceRange_));
  CPen green(PS_SOLID, 0, RGB(0, 192, 0));
  CPen* old = dc.SelectObject(&green);
  dc.Polyline(points, traceCount_);
  // The pen is local, so it is deselected before it is destroyed.
  dc.SelectObject(old);
}

}  // namespace display
