/*
 * Keeps the rows of the markers on a vertical strip in step with the setters, the mouse and the
 * strip's size, and paints them. Markers 1 and 2 move through MoveMarker, which clamps the row,
 * carries a tied marker 3 along and stores the result in the view in use. OnSize rebuilds the
 * stored rows from their thousandths, and Relayout then puts the markers back on them. Dragging,
 * Relayout and OnSize post values to the parent; the position setters just move and repaint.
 */
#include "Optiform/CScopeSlider.h"

#include "platform/ui/Input.h"

#include <algorithm>

// The span already has its initial value of 100 here, so both views start with usable thousandths:
// 500, 250 and 750.
CScopeSlider::CScopeSlider() {
  StoreView(m_time, 50, 25, 75);
  StoreView(m_frequency, 50, 25, 75);
}

// ---- rows ----

// A range whose maximum lies above its minimum (a strip too short for its markers) holds
// every row at the minimum.
int CScopeSlider::Clamp(int row) const { return std::max(m_nRangeMin, std::min(row, m_nRangeMax)); }

float CScopeSlider::Thousandths(int row) const { return float(row) / (float(m_nSpan) / 1000.0f); }

// The inverse of Thousandths, cut to a whole pixel: row 25 on a span of 100 is kept as 250, which
// on a span of 200 gives row 50.
int CScopeSlider::Pixels(float thousandths) const { return int((float(m_nSpan) / 1000.0f) * thousandths); }

CScopeSlider::Positions* CScopeSlider::ViewInUse() {
  if (m_bTimeView) return &m_time;
  if (m_bFrequencyView) return &m_frequency;
  return nullptr;
}

// Without a span the thousandths keep what they were.
void CScopeSlider::StoreView(Positions& view, int lone, int marker1, int marker2) {
  const int rows[3] = {lone, marker1, marker2};
  for (int i = 0; i < 3; ++i) {
    view.rows[i] = rows[i];
    if (m_nSpan > 0) view.thousandths[i] = Thousandths(rows[i]);
  }
}

void CScopeSlider::MoveMarker(int marker, int row, bool thousandths) {
  int& markerRow = marker == 1 ? m_nMarker1Row : m_nMarker2Row;
  const int placed = Clamp(row);
  // Marker 3 moves by the same distance as its marker, so this must run before markerRow is
  // overwritten. The sum is not clamped, so a tied marker 3 can be carried out of the range.
  if (m_bShowMarker3 && m_nMarker3Tie == marker - 1 && m_bTimeView) m_nMarker3Row += placed - markerRow;
  markerRow = placed;
  Positions* view = ViewInUse();
  if (!view) return;
  // A marker showing alone uses slot 0, so its position does not disturb the pair's.
  const int slot = m_bShowMarker1 && m_bShowMarker2 ? marker : 0;
  view->rows[slot] = placed;
  if (thousandths && m_nSpan > 0) view->thousandths[slot] = Thousandths(placed);
}

void CScopeSlider::ReportMarker(int marker) {
  const int row = marker == 1 ? m_nMarker1Row : marker == 2 ? m_nMarker2Row : m_nMarker3Row;
  // Turns the row into a value counted from the bottom: with a range maximum of 200, row 50 is
  // posted as 150.
  if (CWnd* parent = GetParent()) parent->PostMessage(kMarkerMessage, WPARAM(marker), LPARAM(m_nRangeMax - row));
}

void CScopeSlider::Relayout() {
  Positions* view = ViewInUse();
  if (m_bNoViewChosen || !view) return;
  if (m_bShowMarker1 && m_bShowMarker2) {
    // The thousandths are left alone: taking them again from rows cut to whole pixels would let
    // the markers drift with repeated size changes.
    MoveMarker(1, view->rows[1], false);
    MoveMarker(2, view->rows[2], false);
  } else {
    if (m_bShowMarker1) MoveMarker(1, view->rows[0], false);
    if (m_bShowMarker2) MoveMarker(2, view->rows[0], false);
  }
  ReportMarker(1);
  ReportMarker(2);
}

// ---- operations ----

void CScopeSlider::SetRange(int maximum, int minimum) {
  m_nRangeMax = maximum;
  m_nRangeMin = minimum;
  m_nSpan = maximum - minimum;
}

void CScopeSlider::ShowMarker1(int show) {
  m_bShowMarker1 = show;
  Relayout();
  Invalidate();
}

void CScopeSlider::ShowMarker2(int show) {
  m_bShowMarker2 = show;
  Relayout();
  Invalidate();
}

void CScopeSlider::ShowMarker3(int show) {
  m_bShowMarker3 = show;
  Invalidate();
}

void CScopeSlider::SetMarker1Pos(int value) {
  MoveMarker(1, m_nRangeMax - value, true);
  Invalidate();
}

void CScopeSlider::SetMarker2Pos(int value) {
  MoveMarker(2, m_nRangeMax - value, true);
  Invalidate();
}

void CScopeSlider::SetMarker3Pos(int value) {
  m_nMarker3Row = m_nRangeMax - value;
  Invalidate();
}

void CScopeSlider::SetMarker1Center(int row) {
  // Takes a row from the top, not a value from the bottom: with markers of 20 pixels, row 60 puts
  // the marker's top at 50.
  MoveMarker(1, row - m_nMarkerSize / 2, true);
  Invalidate();
}

void CScopeSlider::SetMarker1Color(COLORREF colour) {
  m_crMarker1 = colour;
  if (m_nMarker3Tie == 0) m_crMarker3 = colour;
  Invalidate();
}

void CScopeSlider::SetMarker2Color(COLORREF colour) {
  m_crMarker2 = colour;
  if (m_nMarker3Tie == 1) m_crMarker3 = colour;
  Invalidate();
}

void CScopeSlider::SetMarker3Tie(int which) {
  m_nMarker3Tie = which == 0 ? 0 : 1;
  m_crMarker3 = m_nMarker3Tie == 0 ? m_crMarker1 : m_crMarker2;
  Invalidate();
}

void CScopeSlider::SetBackgroundColor(COLORREF colour) {
  m_crBackground = colour;
  Invalidate();
}

void CScopeSlider::SetTimePositions(int lone, int marker1, int marker2) {
  // The values become rows through the present range, so the range must be set first. Markers on
  // screen stay put until the next Relayout.
  StoreView(m_time, m_nRangeMax - lone, m_nRangeMax - marker1, m_nRangeMax - marker2);
}

void CScopeSlider::SetFrequencyPositions(int lone, int marker1, int marker2) {
  StoreView(m_frequency, m_nRangeMax - lone, m_nRangeMax - marker1, m_nRangeMax - marker2);
}

void CScopeSlider::SetTimeMode() {
  m_bTimeView = 1;
  m_bFrequencyView = 0;
  m_bNoViewChosen = 0;
  Relayout();
}

void CScopeSlider::SetFrequencyMode() {
  m_bTimeView = 0;
  m_bFrequencyView = 1;
  m_bNoViewChosen = 0;
  Relayout();
}

// ---- size ----

void CScopeSlider::PlaceRectangles() {
  const int s = m_nMarkerSize;
  m_rcMarker1 = CRect(0, m_nMarker1Row, s, m_nMarker1Row + s);
  m_rcMarker2 = CRect(0, m_nMarker2Row, s, m_nMarker2Row + s);
  m_rcMarker3 = CRect(0, m_nMarker3Row, s, m_nMarker3Row + s);
  m_rcAbove = CRect(0, 0, s, s);
  m_rcBelow = CRect(0, m_nRangeMax, s, m_nRangeMax + s);
}

void CScopeSlider::OnSize(UINT type, int cx, int cy) {
  COwnerDrawButton::OnSize(type, cx, cy);
  m_nMarkerSize = cx;
  // A row is a marker's top, so the range stops one marker height and one pixel short of the
  // strip's height: 20 wide and 221 tall gives rows 0 to 200.
  SetRange(cy - cx - 1, 0);
  PlaceRectangles();
  // A strip too short for its markers keeps the stored rows until it is tall enough.
  if (m_nSpan > 0) {
    for (Positions* view : {&m_time, &m_frequency})
      for (int i = 0; i < 3; ++i) view->rows[i] = Pixels(view->thousandths[i]);
  }
  if (m_bTimeView)
    SetTimeMode();
  else if (m_bFrequencyView)
    SetFrequencyMode();
  // With a view chosen, Relayout has posted both values already. With none, the rows stay as they
  // are but their values shift with the new range maximum, so the parent learns of it here.
  ReportMarker(1);
  ReportMarker(2);
}

// ---- drawing ----

BOOL CScopeSlider::OnEraseBkgnd(CDC*) { return TRUE; }

// Marker 3 beyond the range shows as the arrow at that end.
void CScopeSlider::UpdateIndicators() {
  m_bShowAbove = m_bShowMarker3 && m_nMarker3Row < m_nRangeMin;
  m_bShowBelow = m_bShowMarker3 && m_nMarker3Row > m_nRangeMax;
}

void CScopeSlider::DrawMarker(CDC& dc, int row, COLORREF colour, bool filled, bool dragged) {
  const int s = m_nMarkerSize;
  CPen pen(PS_SOLID, 1, colour);
  CBrush background(m_crBackground);
  CBrush fill(filled ? colour : m_crBackground);
  CPen* oldPen = dc.SelectObject(&pen);
  CBrush* oldBrush = dc.SelectObject(&background);
  if (dragged) dc.RoundRect(0, row, s, row + s + 1, 4, 4);
  dc.SelectObject(&fill);
  const CPoint triangle[] = {{0, row}, {s, row + s / 2}, {0, row + s}};
  dc.Polygon(triangle, 3);
  // The local pen and brushes must not be destroyed while the device context still has them
  // selected.
  dc.SelectObject(oldBrush);
  dc.SelectObject(oldPen);
}

void CScopeSlider::DrawItem(LPDRAWITEMSTRUCT drawItem) {
  CDC& dc = *drawItem->pDC;
  dc.FillSolidRect(drawItem->rcItem, m_crBackground);
  PlaceRectangles();
  UpdateIndicators();
  if (m_nMarkerSize <= 0 || m_nSpan <= 0) return;  // a strip too short for its markers
  if (m_bShowMarker1) DrawMarker(dc, m_nMarker1Row, m_crMarker1, true, m_nDragging == 1);
  if (m_bShowMarker2) DrawMarker(dc, m_nMarker2Row, m_crMarker2, true, m_nDragging == 2);
  if (!m_bShowMarker3 || !(m_bShowMarker1 || m_bShowMarker2)) return;
  if (!m_bShowAbove && !m_bShowBelow) {
    DrawMarker(dc, m_nMarker3Row, m_crMarker3, false, m_nDragging == 3);
    return;
  }
  const int s = m_nMarkerSize;
  const int max = m_nRangeMax;
  CPen pen(PS_SOLID, 1, m_crMarker3);
  CBrush fill(m_crBackground);
  CPen* oldPen = dc.SelectObject(&pen);
  CBrush* oldBrush = dc.SelectObject(&fill);
  const CPoint up[] = {{s / 2, 0}, {s, s}, {0, s}};
  const CPoint down[] = {{s / 2, max + s}, {s, max}, {0, max}};
  dc.Polygon(m_bShowAbove ? up : down, 3);
  dc.SelectObject(oldBrush);
  dc.SelectObject(oldPen);
}

// ---- mouse ----

void CScopeSlider::OnLButtonDown(UINT, CPoint point) {
  PlaceRectangles();
  UpdateIndicators();
  // Marker 3 is painted last, so it is tested first and wins where markers overlap.
  if (m_bShowMarker3 && m_rcMarker3.PtInRect(point)) {
    m_nDragging = 3;
    m_nDragOffset = point.y - m_nMarker3Row;
  } else if (m_bShowMarker1 && m_rcMarker1.PtInRect(point)) {
    m_nDragging = 1;
    m_nDragOffset = point.y - m_nMarker1Row;
  } else if (m_bShowMarker2 && m_rcMarker2.PtInRect(point)) {
    m_nDragging = 2;
    m_nDragOffset = point.y - m_nMarker2Row;
  } else if ((m_bShowAbove && m_rcAbove.PtInRect(point)) || (m_bShowBelow && m_rcBelow.PtInRect(point))) {
    // Grabbing an arrow brings marker 3 to the pointer; the next mouse move clamps it into the
    // range.
    m_nMarker3Row = point.y;
    m_nDragOffset = 0;
    m_nDragging = 3;
  }
  if (m_nDragging) SetCapture();
  Invalidate();
}

void CScopeSlider::OnMouseMove(UINT, CPoint point) {
  if (!m_nDragging) return;
  const int row = point.y - m_nDragOffset;
  if (m_nDragging == 3)
    m_nMarker3Row = Clamp(row);
  else
    MoveMarker(m_nDragging, row, true);
  // Just the dragged marker is posted, even when a tied marker 3 has moved with it.
  ReportMarker(m_nDragging);
  Invalidate();
}

void CScopeSlider::OnLButtonUp(UINT, CPoint) {
  if (!m_nDragging) return;
  m_nDragging = 0;
  ReleaseCapture();
  Invalidate();
}
