/*
 * Turns a delay into a marker position and a mouse position back into a delay. SetDelay and
 * PlaceAt set value_ and markerX_ together; painting then compares value_ with the range to choose
 * the triangle or an arrow. Measure has to run before anything is placed, because it gives the
 * ends between which the marker's centre moves. SetRange neither moves the marker nor repaints, so
 * SetDelay belongs after it.
 */
#include "Oscilloscope/controls/DelaySlider.h"

#include "Oscilloscope/controls/ControlMessages.h"

#include <algorithm>
#include <cmath>

namespace oscilloscope {

namespace {

// trunc(numerator / span x pixels), 0 when there is no span.
int PixelsFor(double numerator, double span, int pixels) {
  if (!(span != 0.0)) return 0;
  const double offset = numerator / span * pixels;
  // Keeps the cast to int defined: an infinite or NaN offset gives 0, and a huge one stops at a
  // million pixels for Clamp to bring back.
  if (!std::isfinite(offset)) return 0;
  return static_cast<int>(std::clamp(offset, -1e6, 1e6));
}

}  // namespace

void CDelaySlider::SetRange(double maximum, double minimum) {
  maximum_ = maximum;
  minimum_ = minimum;
  span_ = maximum - minimum;
}

void CDelaySlider::SetDelay(double delay) {
  value_ = -delay;
  // Only the marker is clamped; value_ keeps a delay beyond the range, which is what brings up an
  // arrow. With ends at 10 and 390 and a range of 0 to 100, a delay of -25 puts the marker at 10 +
  // 95 = 105.
  markerX_ = Clamp(left_ + PixelsFor(value_, span_, right_ - left_));
  Invalidate();
}

void CDelaySlider::Measure(int width, int height) {
  width_ = width;
  bottom_ = height - 1;
  half_ = (height - 1) / 2;
  left_ = half_;
  right_ = width - half_;
}

void CDelaySlider::PlaceRectangles() {
  marker_ = CRect(markerX_ - half_, 0, markerX_ + half_, bottom_);
  leftArrow_ = CRect(0, 0, bottom_, bottom_);
  rightArrow_ = CRect(right_ - half_, 0, right_ + half_, bottom_);
}

// The value of a pixel: the ends give the range's ends, the pixels between whole numbers
// of the span (the minimum is not added: the owner's minimum is 0).
void CDelaySlider::PlaceAt(int x) {
  x = Clamp(x);
  markerX_ = x;
  // If the strip leaves no pixels between its ends, this branch is taken and the division below is
  // never reached with a zero width.
  if (x >= right_) value_ = maximum_;
  else if (x <= left_) value_ = minimum_;
  else value_ = std::trunc(span_ * (x - left_) / (right_ - left_));
  PlaceRectangles();
}

// Until the owner sets the range again, the range is the strip's pixels.
void CDelaySlider::OnSize(UINT, int cx, int cy) {
  Measure(cx, cy);
  minimum_ = left_;
  maximum_ = right_;
  span_ = right_ - left_;
  // The new span equals width_ - 2 * half_, so the quotient is value_ itself and the marker stands
  // value_ pixels right of left_.
  markerX_ = Clamp(left_ + PixelsFor((width_ - 2 * half_) * value_, span_, 1));
  PlaceRectangles();
  if (CWnd* parent = GetParent()) parent->PostMessage(kDelaySliderMessage, 0, 0);
}

BOOL CDelaySlider::OnEraseBkgnd(CDC*) { return TRUE; }

void CDelaySlider::DrawItem(LPDRAWITEMSTRUCT drawItem) {
  CDC& dc = *drawItem->pDC;
  const CRect& item = drawItem->rcItem;
  dc.FillSolidRect(item, RGB(0, 0, 0));
  Measure(item.Width(), item.Height());
  PlaceRectangles();
  // Cleared before the early return, so an arrow that is no longer drawn takes no click.
  leftArrowShown_ = rightArrowShown_ = false;
  if (!m_bMarkerShown || span_ == 0.0 || item.IsRectEmpty()) return;
  DrawMarker(dc);
}

void CDelaySlider::DrawMarker(CDC& dc) {
  CPen pen(PS_SOLID, 1, m_markerColor);
  CBrush black(RGB(0, 0, 0));
  CPen* previousPen = dc.SelectObject(&pen);
  CBrush* previousBrush = dc.SelectObject(&black);
  const auto middle = [](const CRect& r) { return (r.top + r.bottom) / 2; };
  if (value_ > maximum_) {
    const CRect& r = rightArrow_;
    const CPoint arrow[] = {{r.left, r.top}, {r.right, middle(r)}, {r.left, r.bottom}};
    dc.Polygon(arrow, 3);
    rightArrowShown_ = true;
  } else if (value_ < minimum_) {
    const CRect& r = leftArrow_;
    const CPoint arrow[] = {{r.right, r.top}, {r.left, middle(r)}, {r.right, r.bottom}};
    dc.Polygon(arrow, 3);
    leftArrowShown_ = true;
  } else {
    const CRect& r = marker_;
    if (dragging_) dc.RoundRect(r.left, r.top, r.right, r.bottom, 4, 0);
    const CPoint triangle[] = {{r.left, r.bottom}, {(r.left + r.right) / 2, r.top}, {r.right, r.bottom}};
    dc.Polygon(triangle, 3);
  }
  dc.SelectObject(previousBrush);
  dc.SelectObject(previousPen);
}

// An arrow that is shown takes the click before the marker that hides under it.
void CDelaySlider::OnLButtonDown(UINT, CPoint point) {
  if (leftArrowShown_ && leftArrow_.PtInRect(point)) {
    grab_ = point.x;
    PlaceAt(left_);
  } else if (rightArrowShown_ && rightArrow_.PtInRect(point)) {
    grab_ = point.x - rightArrow_.left;
    PlaceAt(rightArrow_.left);
  } else if (m_bMarkerShown && !leftArrowShown_ && !rightArrowShown_ && marker_.PtInRect(point)) {
    grab_ = point.x - marker_.left;
  } else {
    return;
  }
  dragging_ = true;
  SetCapture();
  Invalidate();
}

void CDelaySlider::OnMouseMove(UINT, CPoint point) {
  if (!dragging_) return;
  // grab_ is measured from the marker's left edge, and left_ equals half_, so adding it gives the
  // centre again. A marker centred at 105 with half_ 10, grabbed at 100, has grab_ 5; moving to
  // 120 gives 10 - 5 + 120 = 125.
  PlaceAt(left_ - grab_ + point.x);
  if (CWnd* parent = GetParent()) parent->PostMessage(kDelaySliderMessage, 0, 0);
  Invalidate();
}

void CDelaySlider::OnLButtonUp(UINT, CPoint) {
  if (!dragging_) return;
  dragging_ = false;
  ReleaseCapture();
  Invalidate();
}

}  // namespace oscilloscope
