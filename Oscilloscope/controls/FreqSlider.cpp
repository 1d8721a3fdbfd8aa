/*
 * Lets the operator choose a frequency band with two markers, the bar between them, or two edits
 * below. Outside a drag high_ and low_ are the master and the marker pixels follow from them;
 * during a drag the pixels lead and ReadFrequencies derives the frequencies. Either way the result
 * is posted to the parent and the strip invalidated, and the repaint brings the edits up to date.
 * Measure has to come before any placing, since the markers depend on the strip's ends and half
 * height.
 */
#include "Oscilloscope/controls/FreqSlider.h"

#include "Oscilloscope/controls/ControlMessages.h"

#include <algorithm>
#include <cstdlib>

namespace oscilloscope {

BEGIN_MESSAGE_MAP(CFreqSlider, COwnerDrawButton)
  ON_NOTIFY(LVN_ENDLABELEDIT, CFreqSlider::IDC_UPPER_EDIT, &CFreqSlider::OnUpperTyped)
  ON_NOTIFY(LVN_ENDLABELEDIT, CFreqSlider::IDC_LOWER_EDIT, &CFreqSlider::OnLowerTyped)
END_MESSAGE_MAP()

CFreqSlider::CFreqSlider() = default;
CFreqSlider::~CFreqSlider() = default;

// The owner's numbers are kept inside the slider's range, the lower not above the upper.
void CFreqSlider::SetValues(int high, int low) {
  // The upper value is settled first because it limits the lower: with a range of 0 to 15000,
  // SetValues(20000, 18000) stores 15000 for both.
  high_ = std::max(std::min(high, m_nMax), m_nMin);
  low_ = std::max(std::min(low, high_), m_nMin);
  PlaceUpper();
  PlaceLower();
  // Posted for the owner's own call too, so a parent that answered each message with SetValues
  // would keep the messages coming.
  PostFrequencies();
  Invalidate();
}

void CFreqSlider::GetValues(int& high, int& low) const {
  high = high_;
  low = low_;
}

// ---- placing and reading (whole numbers, so that the two are inverse) ----

void CFreqSlider::Measure(const CRect& client) {
  left_ = client.left;
  right_ = client.right;
  // The upper half of the strip holds the markers, the lower half the edits.
  markerHeight_ = client.Height() / 2;
}

int CFreqSlider::MarkerX(int frequency) const {
  if (!HasScale()) return left_;
  // One marker width is taken off so that a marker at full scale still fits in the strip. The
  // product is formed in 64 bits because pixels times hertz can exceed an int. With 1000 usable
  // pixels and a full scale of 20000, 5000 Hz lies 250 pixels from the left.
  return left_ + int((long long)(right_ - left_ - kMarkerWidth) * frequency / m_nFullScale);
}

void CFreqSlider::PlaceUpper() {
  upperX_ = MarkerX(high_);
  upperMarker_ = CRect(upperX_, 0, upperX_ + kMarkerWidth, markerHeight_);
  PlaceBandBar();
}

void CFreqSlider::PlaceLower() {
  lowerX_ = MarkerX(low_);
  lowerMarker_ = CRect(lowerX_, 0, lowerX_ + kMarkerWidth, markerHeight_);
  PlaceBandBar();
}

void CFreqSlider::PlaceBandBar() {
  // The bar joins the inner edges of the two markers, so it has to be placed again whenever either
  // one moves.
  const int q = markerHeight_ / 2;
  bandBar_ = CRect(lowerMarker_.right, q - 3, upperMarker_.left, q + 3);
}

void CFreqSlider::ReadFrequencies() {
  if (!HasScale()) return;
  const long long usable = right_ - left_ - kMarkerWidth;
  // Both frequencies are read back, whichever marker moved, in steps of one pixel: with 1000
  // usable pixels and a full scale of 20000, pixel 250 gives 5000 and pixel 251 gives 5020.
  high_ = int((long long)(upperX_ - left_) * m_nFullScale / usable);
  low_ = int((long long)(lowerX_ - left_) * m_nFullScale / usable);
  // While the bar is dragged the width in hertz is held fixed, so pixel rounding cannot stretch or
  // shrink the band. With a width of 3000 and a maximum of 15000, a lower reading of 12500 would
  // give 15500, so the band becomes 12000 to 15000.
  if (bandWidth_) {
    high_ = low_ + bandWidth_;
    if (high_ > m_nMax) {
      high_ = m_nMax;
      low_ = m_nMax - bandWidth_;
    }
    if (low_ < m_nMin) low_ = m_nMin;
  }
  PostFrequencies();
  Invalidate();
}

void CFreqSlider::PostFrequencies() {
  if (CWnd* parent = GetParent()) parent->PostMessage(kFreqSliderMessage, WPARAM(high_), LPARAM(low_));
}

// ---- edits ----

void CFreqSlider::PlaceEdits(CDC& dc) {
  // Sized for the wider of the strip's right edge and the highest frequency, so a five-digit
  // upper frequency is never cut off in a narrow strip.
  CString rightEdge, highest;
  rightEdge.Format("%d", right_);
  highest.Format("%d", m_nMax);
  const int editWidth = 3 * std::max(dc.GetTextExtent(rightEdge).cx, dc.GetTextExtent(highest).cx) / 2;
  const CRect upper(right_ - editWidth, markerHeight_, right_, 2 * markerHeight_);
  const CRect lower(0, markerHeight_, editWidth, 2 * markerHeight_);
  const DWORD style = WS_BORDER | WS_TABSTOP | ES_NOHIDESEL;
  // Each edit is created once, by whichever of sizing or painting comes first, and after that only
  // moved.
  if (!upperEdit_) {
    upperEdit_ = std::make_unique<CInPlaceEdit>();
    upperEdit_->Create(style, upper, this, IDC_UPPER_EDIT);
  } else {
    upperEdit_->MoveWindow(upper);
  }
  if (!lowerEdit_) {
    lowerEdit_ = std::make_unique<CInPlaceEdit>();
    lowerEdit_->Create(style, lower, this, IDC_LOWER_EDIT);
  } else {
    lowerEdit_->MoveWindow(lower);
  }
}

// Unchanged text is left alone, so a repaint does not move the caret of an edit; nor is the
// text of the edit being typed into, which a repaint of the strip under it would undo.
void CFreqSlider::SetEditText(CInPlaceEdit& edit, int frequency) {
  if (CWnd::GetFocus() == &edit) return;
  CString text;
  text.Format("%d", frequency);
  if (edit.GetWindowText() != text) edit.SetText(text);
}

void CFreqSlider::UpdateEdits() {
  if (!upperEdit_ || !lowerEdit_) {
    CClientDC dc(this);
    PlaceEdits(dc);
  }
  // Each edit is limited by the other's frequency, so the limits are renewed on every repaint,
  // before the texts.
  upperEdit_->SetIntMin(low_);
  upperEdit_->SetIntMax(m_nMax);
  lowerEdit_->SetIntMin(m_nMin);
  lowerEdit_->SetIntMax(high_);
  SetEditText(*upperEdit_, high_);
  SetEditText(*lowerEdit_, low_);
}

void CFreqSlider::OnSize(UINT, int cx, int cy) {
  Measure(CRect(0, 0, cx, cy));
  // A size change keeps the frequencies and moves the markers to suit the new width.
  PlaceUpper();
  PlaceLower();
  CClientDC dc(this);
  PlaceEdits(dc);
}

// ---- painting ----

void CFreqSlider::DrawItem(LPDRAWITEMSTRUCT drawItem) {
  CDC& dc = *drawItem->pDC;
  Measure(drawItem->rcItem);
  // Places the markers from the stored frequencies if that has not happened before this paint.
  if (upperX_ == -1) {
    PlaceUpper();
    PlaceLower();
  }
  if (!upperEdit_ || !lowerEdit_) PlaceEdits(dc);
  dc.FillSolidRect(drawItem->rcItem, RGB(0, 0, 0));
  CPen line(PS_SOLID, 1, m_lineColor);
  CBrush fill(m_fillColor);
  CPen* previousPen = dc.SelectObject(&line);
  CBrush* previousBrush = dc.SelectObject(&fill);
  const int q = markerHeight_ / 2;
  const auto endLines = [&] {
    dc.MoveTo(0, 0);
    dc.LineTo(0, markerHeight_);
    dc.MoveTo(right_ - 1, 0);
    dc.LineTo(right_ - 1, markerHeight_);
  };
  dc.Rectangle(0, q - 1, right_, q + 1);
  endLines();
  if (HasScale()) {
    // A marker being dragged is filled with whatever brush the device context had.
    const auto marker = [&](const CRect& r, bool dragging) {
      CBrush* kept = dragging ? dc.SelectObject(previousBrush) : nullptr;
      dc.RoundRect(r.left, r.top, r.right, r.bottom, 4, 4);
      if (kept) dc.SelectObject(kept);
    };
    marker(upperMarker_, draggingUpper_);
    marker(lowerMarker_, draggingLower_);
    dc.FillRect(bandBar_, &fill);
    // Drawn a second time because a marker standing at either end paints over the line there.
    endLines();
  }
  dc.SelectObject(previousBrush);
  dc.SelectObject(previousPen);
  UpdateEdits();
}

// ---- typed frequencies ----

int CFreqSlider::TypedFrequency(const NMHDR* header) {
  const auto* info = reinterpret_cast<const NMLVDISPINFO*>(header);
  // A notification without text counts as 0, and atoi also gives 0 for text that does not begin
  // with a number.
  return info->item.pszText ? std::atoi(info->item.pszText) : 0;
}

// A typed frequency is reported even when it is the one stored.
void CFreqSlider::OnUpperTyped(NMHDR* header, LRESULT*) {
  // Stored as typed, without the clamping of SetValues; the limits for typing are those
  // UpdateEdits gave the edit.
  high_ = TypedFrequency(header);
  PlaceUpper();
  PostFrequencies();
  Invalidate();
}

void CFreqSlider::OnLowerTyped(NMHDR* header, LRESULT*) {
  low_ = TypedFrequency(header);
  PlaceLower();
  PostFrequencies();
  Invalidate();
}

// ---- mouse ----

void CFreqSlider::OnLButtonDown(UINT, CPoint point) {
  if (!HasScale()) return;
  // The three tests are independent. Where the markers overlap, both of their flags are set and
  // OnMouseMove lets the upper one move.
  if (upperMarker_.PtInRect(point)) {
    grab_ = point.x - upperMarker_.left;
    draggingUpper_ = true;
    bandWidth_ = 0;
    SetCapture();
  }
  if (bandBar_.PtInRect(point)) {
    grab_ = point.x - bandBar_.left;
    // Remembered in hertz at the start of the drag; a nonzero width is what makes ReadFrequencies
    // hold the band.
    bandWidth_ = high_ - low_;
    draggingBand_ = true;
    SetCapture();
  }
  if (lowerMarker_.PtInRect(point)) {
    grab_ = point.x - lowerMarker_.left;
    draggingLower_ = true;
    bandWidth_ = 0;
    SetCapture();
  }
  Invalidate();
}

void CFreqSlider::OnMouseMove(UINT, CPoint point) {
  const int x = point.x - grab_;
  if (draggingUpper_) {
    // The upper marker stops against the lower one on its left and at the strip's end on its
    // right.
    upperX_ = std::min(std::max(x, lowerX_ + kMarkerWidth), right_ - kMarkerWidth);
    upperMarker_ = CRect(upperX_, 0, upperX_ + kMarkerWidth, markerHeight_);
    PlaceBandBar();
    ReadFrequencies();
  } else if (draggingBand_) {
    // Here x is the new left edge of the bar, and the paired limits stop both markers together at
    // either end. With markers 10 wide at 100 and 300, bar is 190; moving the mouse 20 to the
    // right makes x 130, which puts the markers at 120 and 320.
    const int bar = upperX_ - lowerX_ - kMarkerWidth;
    upperX_ = std::min(std::max(x + bar, left_ + bar + kMarkerWidth), right_ - kMarkerWidth);
    lowerX_ = std::max(std::min(x - kMarkerWidth, right_ - bar - 2 * kMarkerWidth), left_);
    upperMarker_ = CRect(upperX_, 0, upperX_ + kMarkerWidth, markerHeight_);
    lowerMarker_ = CRect(lowerX_, 0, lowerX_ + kMarkerWidth, markerHeight_);
    PlaceBandBar();
    ReadFrequencies();
  } else if (draggingLower_) {
    lowerX_ = std::max(std::min(x, upperX_ - kMarkerWidth), left_);
    lowerMarker_ = CRect(lowerX_, 0, lowerX_ + kMarkerWidth, markerHeight_);
    PlaceBandBar();
    ReadFrequencies();
  }
}

void CFreqSlider::OnLButtonUp(UINT, CPoint) {
  // A release that ends no drag leaves the mouse capture alone.
  if (!draggingUpper_ && !draggingLower_ && !draggingBand_) return;
  draggingUpper_ = draggingLower_ = draggingBand_ = false;
  // Back to 0, so that the next reading takes the upper frequency from its own marker again.
  bandWidth_ = 0;
  ReleaseCapture();
  Invalidate();
}

}  // namespace oscilloscope
