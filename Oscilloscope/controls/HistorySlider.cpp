/*
 * Turns a position within a total into a thumb on a track, and mouse input back into a position.
 * UpdateThumb goes from number to pixels and posts the result; OnMouseMove goes from pixels to
 * number and sends it. A click on an arrow or the track makes one step at once, then a timer
 * repeats it until the button is released. The thumb can only be placed on measured sizes, so
 * SetParams and the first paint run Layout if it has not succeeded yet.
 */
#include "Oscilloscope/controls/HistorySlider.h"

#include "Oscilloscope/controls/ControlMessages.h"

#include <algorithm>
#include <cmath>

namespace oscilloscope {

void CHistorySlider::SetParams(int total, int contentSize, int back, int step, int page) {
  maximum_ = total;
  minimum_ = 0;
  total_ = total;
  smallStep_ = step;
  // `back` counts from the right end: total 1000 and back 200 give position 800, and a back beyond
  // the total gives 0.
  position_ = std::min(std::max(total - back, 0), total);
  pageStep_ = page;
  contentSize_ = contentSize;
  if (!laidOut_) {
    CRect client;
    GetClientRect(&client);
    Layout(client);
  }
  // Layout sizes the thumb from the total, so the content's width is set after it, and the right
  // limit must follow that width before UpdateThumb scales with it.
  thumbWidth_ = ThumbWidthFor(contentSize_);
  thumbRightLimit_ = rightArrow_.left - thumbWidth_;
  UpdateThumb(FALSE);
  Invalidate();
}

void CHistorySlider::SetThumbShare(int shown, int whole) {
  const int length = trackLength_;
  int width = length - 1;
  // The product is taken in 64 bits because length times shown can exceed an int. A 400 pixel
  // track showing 250 of 1000 gives 100 pixels.
  if (length > 0 && whole > 0 && shown >= 0 && shown < whole) width = int(int64_t(length) * shown / whole);
  thumbWidth_ = HeldThumbWidth(width);
  thumbRightLimit_ = rightArrow_.left - thumbWidth_;
}

void CHistorySlider::MeasureArrowsAndTrack(const CRect& client) {
  const int width = client.Width();
  const int height = client.Height();
  leftArrow_ = CRect(0, 0, height, height);
  rightArrow_ = CRect(width - height, 0, width, height);
  trackX_ = height;
  trackY_ = height / 2 - 1;
  trackLength_ = width - 2 * height;
}

// trunc(L / (content / L)) pixels, below L and at least 10. No content or no track gives
// the widest thumb.
int CHistorySlider::ThumbWidthFor(int content) const {
  const int length = trackLength_;
  int width = length - 1;
  if (length > 0 && content > 0) {
    // A 400 pixel track with content 1600 gives 400 / (1600 / 400) = 100 pixels. Content 100 would
    // give 1600, so the result is cut to the track before the conversion to int.
    const float proportional = float(length) / (float(content) / float(length));
    width = int(std::min(proportional, float(length)));
  }
  return HeldThumbWidth(width);
}

// Below the track's length and at least 10 pixels.
int CHistorySlider::HeldThumbWidth(int width) const {
  if (width >= trackLength_) width = trackLength_ - 1;
  // The minimum is applied last, so it wins over the track bound when the track is 10 pixels or
  // shorter.
  return std::max(width, 10);
}

void CHistorySlider::Layout(const CRect& rect) {
  MeasureArrowsAndTrack(rect);
  // A layout for no area is made again at the first paint.
  laidOut_ = !rect.IsRectEmpty();
  thumbHeight_ = rect.Height();
  thumbY_ = 0;
  thumbWidth_ = ThumbWidthFor(total_);
  thumbLeftLimit_ = rect.Height();
  thumbRightLimit_ = rightArrow_.left - thumbWidth_;
  UpdateThumb(FALSE);
  thumbX_ = std::min(std::max(thumbX_, thumbLeftLimit_), thumbRightLimit_);
  PlaceThumbRect();
}

void CHistorySlider::UpdateThumb(BOOL byUser) {
  int offset = 0;
  if (total_ > 0) {
    // With limits 20 and 320, total 1000 and position 250 this is 300 * 250 / 1000 = 75, so the
    // thumb starts at 95. Floats keep the product from overflowing an int, and the clamp keeps the
    // conversion back defined.
    const float scaled = float(thumbRightLimit_ - thumbLeftLimit_) * float(position_) / float(total_);
    if (std::isfinite(scaled)) offset = int(std::clamp(scaled, -1e6f, 1e6f));
  }
  thumbX_ = thumbLeftLimit_ + offset;
  thumbRightLimit_ = rightArrow_.left - thumbWidth_;
  PlaceThumbRect();
  if (CWnd* parent = GetParent()) parent->PostMessage(kHistorySliderMessage, byUser ? 1 : 0, LPARAM(total_ - position_));
  Invalidate();
}

void CHistorySlider::OnSize(UINT, int cx, int cy) { MeasureArrowsAndTrack(CRect(0, 0, cx, cy)); }

BOOL CHistorySlider::OnEraseBkgnd(CDC*) { return TRUE; }

// ---- painting ----

void CHistorySlider::DrawItem(LPDRAWITEMSTRUCT drawItem) {
  CDC& dc = *drawItem->pDC;
  const CRect& item = drawItem->rcItem;
  if (item.IsRectEmpty()) return;
  if (!laidOut_) Layout(item);
  dc.FillSolidRect(item, RGB(0, 0, 0));
  CPen line(PS_SOLID, 1, m_lineColor);
  CBrush fill(m_fillColor);
  CBrush white(RGB(255, 255, 255));
  CPen* previousPen = dc.SelectObject(&line);
  CBrush* previousBrush = dc.SelectObject(&fill);
  if (trackLength_ > 0) {
    dc.Rectangle(trackX_, trackY_, trackX_ + trackLength_, trackY_ + 2);
    if (total_ > 0) {
      if (dragging_) {
        dc.SelectObject(&white);
        dc.RoundRect(thumb_.left, thumb_.top, thumb_.right, thumb_.bottom, 4, 4);
      } else {
        dc.Rectangle(thumb_);
      }
    }
  }
  DrawArrows(dc, item.Width(), item.Height());
  dc.SelectObject(previousBrush);
  dc.SelectObject(previousPen);
}

// Draws with the pen the caller selected and changes the selected brush, so DrawItem puts its
// previous brush back only after this call.
void CHistorySlider::DrawArrows(CDC& dc, int width, int height) {
  CBrush fill(m_fillColor);
  CBrush white(RGB(255, 255, 255));
  dc.SelectObject(repeatLeft_ ? &white : &fill);
  const CPoint left[] = {{height, 0}, {0, height / 2}, {height, height}};
  dc.Polygon(left, 3);
  dc.MoveTo(0, 0);
  dc.LineTo(0, height);
  dc.SelectObject(repeatRight_ ? &white : &fill);
  const CPoint right[] = {{width - height, 0}, {width, height / 2}, {width - height, height}};
  dc.Polygon(right, 3);
  dc.MoveTo(width - 1, 0);
  dc.LineTo(width - 1, height);
  dc.SelectObject(static_cast<CBrush*>(nullptr));
}

// ---- mouse and repeat ----

bool CHistorySlider::StepTo(int position) {
  const int bounded = Bounded(position);
  if (bounded == position_) return false;
  position_ = bounded;
  return true;
}

void CHistorySlider::StartRepeat(bool& flag, UINT intervalMs) {
  flag = true;
  SetTimer(kRepeatTimer, intervalMs);
  UpdateThumb(TRUE);
}

void CHistorySlider::OnLButtonDown(UINT, CPoint point) {
  if (thumb_.PtInRect(point)) {
    grab_ = point.x - thumbX_;
    dragging_ = true;
    SetCapture();
  } else if (leftArrow_.PtInRect(point)) {
    if (StepTo(position_ - smallStep_)) StartRepeat(repeatLeft_, kArrowRepeatMs);
  } else if (rightArrow_.PtInRect(point)) {
    if (StepTo(position_ + smallStep_)) StartRepeat(repeatRight_, kArrowRepeatMs);
  } else if (point.x < thumbX_) {
    if (StepTo(position_ - pageStep_)) {
      clickX_ = point.x;
      StartRepeat(repeatPageLeft_, kPageRepeatMs);
    }
  } else if (point.x >= thumb_.right) {
    if (StepTo(position_ + pageStep_)) {
      clickX_ = point.x;
      StartRepeat(repeatPageRight_, kPageRepeatMs);
    }
  }
}

void CHistorySlider::OnTimer(UINT_PTR id) {
  if (id != kRepeatTimer) return COwnerDrawButton::OnTimer(id);
  bool moved = false;
  // UpdateThumb moves the thumb after each step, so the paging tests see its new place at the next
  // tick. When no step is possible the timer runs idle until the button is released.
  if (repeatLeft_ && position_ > minimum_) moved = StepTo(position_ - smallStep_);
  else if (repeatRight_ && position_ < maximum_) moved = StepTo(position_ + smallStep_);
  else if (repeatPageLeft_ && clickX_ < thumbX_) moved = StepTo(position_ - pageStep_);
  else if (repeatPageRight_ && clickX_ >= thumb_.right) moved = StepTo(position_ + pageStep_);
  if (moved) UpdateThumb(TRUE);
  Invalidate();
}

void CHistorySlider::OnMouseMove(UINT, CPoint point) {
  if (!dragging_ || thumbRightLimit_ <= thumbLeftLimit_) return;
  const int x = std::min(std::max(point.x - grab_, thumbLeftLimit_), thumbRightLimit_);
  if (x == thumbX_) return;
  thumbX_ = x;
  PlaceThumbRect();
  // The reverse of UpdateThumb: with limits 20 and 320 and total 1000, x = 95 gives 75 * 1000 /
  // 300 = 250. The return at the top keeps the divisor above zero.
  const float scaled = float(x - thumbLeftLimit_) * float(total_) / float(thumbRightLimit_ - thumbLeftLimit_);
  // A total near the largest int rounds up in single precision: the right end is the total.
  position_ = scaled >= float(total_) ? total_ : int(scaled);
  Invalidate();
  UpdateWindow();
  if (CWnd* parent = GetParent()) parent->SendMessage(kHistorySliderMessage, 1, LPARAM(total_ - position_));
}

void CHistorySlider::OnLButtonUp(UINT, CPoint) {
  if (dragging_) {
    dragging_ = false;
    ReleaseCapture();
    Invalidate();
  }
  KillTimer(kRepeatTimer);
  repeatLeft_ = repeatRight_ = repeatPageLeft_ = repeatPageRight_ = false;
  clickX_ = 0;
  Invalidate();
}

}  // namespace oscilloscope
