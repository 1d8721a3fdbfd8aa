/*
 * Keeps a value inside a working range that itself lies inside absolute limits, and shows the
 * range on one track and the value on a second track stretched over that range. Numbers set by the
 * program or typed go through PlaceThumbsAndPost to pixels; dragging goes the other way, from
 * thumb rectangles to numbers. Both paths end in PostValue, where userChange_ tells the parent who
 * made the change. The layout needs a device context, so it and the edits are made while painting.
 * SetLimits belongs before SetValues, which bounds its numbers by the limits.
 */
#include "Oscilloscope/controls/NonLinearSlider.h"

#include "Oscilloscope/controls/ControlMessages.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace oscilloscope {

BEGIN_MESSAGE_MAP(CNonLinearSlider, COwnerDrawButton)
  ON_NOTIFY(LVN_ENDLABELEDIT, CNonLinearSlider::IDC_VALUE_EDIT, &CNonLinearSlider::OnValueTyped)
  ON_NOTIFY(LVN_ENDLABELEDIT, CNonLinearSlider::IDC_UPPER_EDIT, &CNonLinearSlider::OnUpperTyped)
  ON_NOTIFY(LVN_ENDLABELEDIT, CNonLinearSlider::IDC_LOWER_EDIT, &CNonLinearSlider::OnLowerTyped)
END_MESSAGE_MAP()

CNonLinearSlider::CNonLinearSlider() = default;
CNonLinearSlider::~CNonLinearSlider() = default;

// Also resets the working range to the full limits. It neither moves a thumb nor posts; that waits
// for the next call that places them. Without edits the return is harmless, since CreateEdits
// reads the limits itself.
void CNonLinearSlider::SetLimits(float maximum, float minimum) {
  absMax_ = maximum;
  upper_ = maximum;
  absMin_ = minimum;
  lower_ = minimum;
  absSpan_ = maximum - minimum;
  if (!valueEdit_) return;
  valueEdit_->SetFloatMin(minimum);
  valueEdit_->SetFloatMax(maximum);
  upperEdit_->SetFloatMax(maximum);
  lowerEdit_->SetFloatMin(minimum);
}

void CNonLinearSlider::SetValues(float value, float upper, float lower) {
  // A number that is no number leaves the stored one as it was.
  if (std::isnan(value)) value = value_;
  if (std::isnan(upper)) upper = upper_;
  if (std::isnan(lower)) lower = lower_;
  // The range is widened to take in the value before the limits cut it: value 12 with range 0 to
  // 10 gives 0 to 12. With limits 0 to 100, value 120 brings both the upper end and the value to
  // 100.
  float high = std::max(value, upper);
  float low = std::min(value, lower);
  if (high > absMax_) {
    high = absMax_;
    value = std::min(absMax_, value);
  }
  if (low < absMin_) {
    low = absMin_;
    value = std::max(absMin_, value);
  }
  upper_ = high;
  lower_ = low;
  value_ = value;
  rangeSpan_ = high - low;
  userChange_ = 0;
  if (LaidOut()) ShowNumbers();
  PlaceThumbsAndPost();
}

void CNonLinearSlider::GetValues(float& value, float& upper, float& lower) const {
  value = value_;
  upper = upper_;
  lower = lower_;
}

// ---- placing ----

// (number - from) x L / span in pixels, within the track; 0 when there is no span or track.
int CNonLinearSlider::Offset(float from, float span, float number) const {
  // Written as a negated comparison so that a span that is no number also gives 0. Otherwise a 200
  // pixel track, from 0 and span 50 put 12.5 at pixel 50.
  if (!(span > 0.0f) || layout_.length <= 0) return 0;
  const float offset = (number - from) * float(layout_.length) / span;
  if (!std::isfinite(offset)) return 0;
  return static_cast<int>(std::clamp(offset, 0.0f, float(layout_.length)));
}

void CNonLinearSlider::PlaceRangeThumbs() {
  rangeSpan_ = upper_ - lower_;
  if (!LaidOut()) return;
  // The upper thumb marks its number with its left edge and the lower thumb with its right edge,
  // because lowerMin lies one thumb width further left. Equal numbers therefore make the thumbs
  // touch, not overlap. An upper end at the limit takes the track's end directly, free of
  // rounding.
  const int upperX = upper_ == absMax_ ? layout_.right : layout_.upperMin + Offset(absMin_, absSpan_, upper_);
  const int lowerX = layout_.lowerMin + Offset(absMin_, absSpan_, lower_);
  upperThumb_ = CRect(upperX, layout_.rangeY - layout_.thumbHeight, upperX + layout_.thumbWidth, layout_.rangeY);
  lowerThumb_ = CRect(lowerX, layout_.rangeY - layout_.thumbHeight, lowerX + layout_.thumbWidth, layout_.rangeY);
}

void CNonLinearSlider::PlaceValueThumb() {
  // Runs even before there is a layout, so a narrowed range pulls the value along and the value
  // posted next lies inside it.
  value_ = std::max(std::min(value_, upper_), lower_);
  if (LaidOut()) {
    if (rangeSpan_ > 0.0f) {
      // The track covers only the working range: with range 20 to 60 on 200 pixels, value 30 lies
      // at offset 50. The thumb moves when the range changes, even if the value does not.
      const int x = layout_.valueMin + Offset(lower_, rangeSpan_, value_);
      valueThumb_ = CRect(x, layout_.valueY + 1, x + layout_.thumbWidth, layout_.valueY + 1 + layout_.thumbHeight);
    } else {
      valueThumb_ = CRect();  // an empty working range has no value to point at
    }
  }
  Invalidate();
}

// The order matters: PlaceRangeThumbs computes the rangeSpan_ that PlaceValueThumb divides by, and
// PlaceValueThumb bounds the value before it is posted.
void CNonLinearSlider::PlaceThumbsAndPost() {
  PlaceRangeThumbs();
  PlaceValueThumb();
  PostValue();
}

void CNonLinearSlider::PostValue() {
  CWnd* parent = GetParent();
  if (!parent) return;
  const WPARAM id = WPARAM(GetDlgCtrlID()) | (userChange_ ? kUserChangeFlag : 0);
  parent->PostMessage(kNonLinearSliderMessage, id, EncodeSliderValue(value_));
}

void CNonLinearSlider::ShowNumbers() {
  if (valueEdit_) {
    upperEdit_->SetText(FormatTenths(upper_));
    lowerEdit_->SetText(FormatTenths(lower_));
    valueEdit_->SetText(FormatTenths(value_));
  }
  Invalidate();
}

void CNonLinearSlider::ReadRangeFromThumbs() {
  if (layout_.length <= 0) return;
  const float length = float(layout_.length);
  // The reverse of PlaceRangeThumbs, each thumb measured from its own leftmost place. With limits
  // 0 to 100 on 200 pixels, an upper thumb 100 pixels from upperMin reads 50. rangeSpan_ is
  // renewed here because dragging does not call PlaceRangeThumbs.
  upper_ = absMin_ + float(upperThumb_.left - layout_.upperMin) * absSpan_ / length;
  lower_ = absMin_ + float(lowerThumb_.left - layout_.lowerMin) * absSpan_ / length;
  rangeSpan_ = upper_ - lower_;
}

// ---- layout and edits ----

bool CNonLinearSlider::MakeLayout(CDC& dc, const CRect& client) {
  if (client.IsRectEmpty()) return false;
  // The text of the maximum sets the box size, and through it the track ends and thumb size.
  const CSize text = dc.GetTextExtent(FormatTenths(absMax_));
  const int boxWidth = text.cx + 12;
  const int boxHeight = text.cy + 4;
  const int width = client.Width();
  const int height = client.Height();
  Layout layout;
  layout.thumbHeight = (4 * boxHeight) / 5;
  // An even height halves exactly into the width: text 15 high gives a box of 19, a thumb height
  // of 15 cut to 14, and a width of 7.
  if (layout.thumbHeight % 2) --layout.thumbHeight;
  layout.thumbWidth = layout.thumbHeight / 2;
  layout.labelY = 2 * text.cy;
  layout.rangeY = 3 * text.cy;
  layout.valueY = height - 2 * boxHeight;
  layout.tickEndY = height - boxHeight;
  layout.left = boxWidth / 2;
  layout.centre = width / 2;
  layout.right = width - boxWidth / 2;
  layout.length = layout.right - layout.left;
  // Too narrow for a track: no layout yet, nothing drawn, nothing divided.
  if (layout.length <= 0) return false;
  // These are left edges of the thumbs, shifted so that the marking point falls on the track's
  // start: the left edge for the upper thumb, the right edge for the lower, the middle for the
  // value. With left 25 and thumb width 8 they are 25, 17 and 21.
  layout.upperMin = layout.left;
  layout.lowerMin = layout.left - layout.thumbWidth;
  layout.valueMin = layout.left - layout.thumbWidth / 2;
  layout.valueMax = layout.right - layout.thumbWidth / 2;
  layout_ = layout;
  lowerEditRect_ = CRect(1, height - boxHeight + 1, boxWidth - 1, height - 1);
  valueEditRect_ = CRect(layout.centre - boxWidth / 2 + 1, height - boxHeight + 1, layout.centre + boxWidth / 2 - 1, height - 1);
  upperEditRect_ = CRect(width - boxWidth + 1, height - boxHeight + 1, width - 1, height - 1);
  return true;
}

// Made in tab order: lower end, value, upper end.
void CNonLinearSlider::CreateEdits() {
  const DWORD style = ES_AUTOHSCROLL | ES_NOHIDESEL;
  lowerEdit_ = std::make_unique<CInPlaceEdit>(-1, -1, FormatTenths(lower_));
  lowerEdit_->Create(style, lowerEditRect_, this, IDC_LOWER_EDIT);
  lowerEdit_->SetFloatMin(absMin_);
  lowerEdit_->SetFloatMax(absMax_ - 1.0f);
  lowerEdit_->SetColors(rangeColor_, rangeEditBackColor_);
  valueEdit_ = std::make_unique<CInPlaceEdit>(-1, -1, FormatTenths(value_));
  valueEdit_->Create(style, valueEditRect_, this, IDC_VALUE_EDIT);
  valueEdit_->SetFloatMin(absMin_);
  valueEdit_->SetFloatMax(absMax_);
  valueEdit_->SetColors(valueColor_, valueEditBackColor_);
  upperEdit_ = std::make_unique<CInPlaceEdit>(-1, -1, FormatTenths(upper_));
  upperEdit_->Create(style, upperEditRect_, this, IDC_UPPER_EDIT);
  upperEdit_->SetFloatMin(absMin_ + 1.0f);
  upperEdit_->SetFloatMax(absMax_);
  upperEdit_->SetColors(rangeColor_, rangeEditBackColor_);
}

// ---- painting ----

void CNonLinearSlider::DrawItem(LPDRAWITEMSTRUCT drawItem) {
  CDC& dc = *drawItem->pDC;
  if (!LaidOut()) {
    if (!MakeLayout(dc, drawItem->rcItem)) return;
    // Numbers set before the layout existed were stored but not placed, so the thumbs get their
    // first rectangles here.
    PlaceThumbsAndPost();
  }
  if (!valueEdit_) CreateEdits();
  if (!(absSpan_ > 0.0f)) return;
  dc.SetBkMode(TRANSPARENT);
  DrawLimitsAndCaption(dc);
  DrawTracksAndFrames(dc);
  DrawThumbs(dc);
  // The trapezoid is filled, so the captions, which lie between the two tracks, are drawn after
  // it.
  DrawTrapezoid(dc);
  DrawTrackCaptions(dc);
}

void CNonLinearSlider::DrawLimitsAndCaption(CDC& dc) const {
  const UINT previous = dc.SetTextAlign(TA_BOTTOM | TA_CENTER);
  dc.TextOut(layout_.left, layout_.labelY, FormatTenths(absMin_));
  dc.TextOut(layout_.right, layout_.labelY, FormatTenths(absMax_));
  dc.SetTextAlign(TA_TOP | TA_CENTER);
  dc.TextOut(layout_.centre, 0, m_strLabel);
  dc.SetTextAlign(previous);
}

void CNonLinearSlider::DrawTracksAndFrames(CDC& dc) const {
  const Layout& l = layout_;
  CPen upperPen(PS_SOLID, 1, upperTrackColor_);
  CPen rangePen(PS_SOLID, 1, rangeColor_);
  CPen valuePen(PS_SOLID, 1, valueColor_);
  CPen* previous = dc.SelectObject(&upperPen);
  dc.MoveTo(l.left, l.rangeY - l.thumbHeight);
  dc.LineTo(l.left, l.rangeY);
  dc.LineTo(l.right, l.rangeY);
  dc.LineTo(l.right, l.rangeY - l.thumbHeight);
  dc.SelectObject(&rangePen);
  dc.MoveTo(l.left, l.tickEndY);
  dc.LineTo(l.left, l.valueY);
  dc.LineTo(l.right, l.valueY);
  dc.LineTo(l.right, l.tickEndY);
  const auto frame = [&dc](const CRect& edit) {
    dc.Rectangle(edit.left - 1, edit.top - 1, edit.right + 1, edit.bottom + 1);
  };
  frame(lowerEditRect_);
  frame(upperEditRect_);
  dc.SelectObject(&valuePen);
  frame(valueEditRect_);
  dc.SelectObject(previous);
}

// A thumb being dragged shows only its outline.
void CNonLinearSlider::DrawThumbs(CDC& dc) const {
  const auto draw = [&dc](COLORREF colour, bool dragging, const CPoint* points, int count) {
    CPen pen(PS_SOLID, 1, colour);
    CBrush brush(colour);
    CPen* previousPen = dc.SelectObject(&pen);
    CBrush* previousBrush = dragging ? nullptr : dc.SelectObject(&brush);
    dc.Polygon(points, count);
    if (previousBrush) dc.SelectObject(previousBrush);
    dc.SelectObject(previousPen);
  };
  const CRect& u = upperThumb_;
  // The point of this shape is its bottom left corner, on the range track at the edge that marks
  // the number; the lower thumb mirrors it with its bottom right corner.
  const CPoint upper[] = {{u.right, (u.top + u.bottom) / 2}, {u.left, u.bottom}, {u.left, u.top}, {u.right, u.top}};
  draw(rangeColor_, draggingUpper_, upper, 4);
  const CRect& d = lowerThumb_;
  const CPoint lower[] = {{d.left, (d.top + d.bottom) / 2}, {d.left, d.top}, {d.right, d.top}, {d.right, d.bottom}};
  draw(rangeColor_, draggingLower_, lower, 4);
  if (valueThumb_.IsRectEmpty()) return;
  const CRect& v = valueThumb_;
  const int shoulder = v.top + layout_.thumbWidth / 2;
  const CPoint value[] = {{v.left, v.bottom}, {v.right, v.bottom}, {v.right, shoulder}, {(v.left + v.right) / 2, v.top},
                          {v.left, shoulder}};
  draw(valueColor_, draggingValue_, value, 5);
}

void CNonLinearSlider::DrawTrapezoid(CDC& dc) const {
  CPen pen(PS_SOLID, 1, rangeColor_);
  CBrush brush(trapezoidColor_);
  CPen* previousPen = dc.SelectObject(&pen);
  CBrush* previousBrush = dc.SelectObject(&brush);
  // Joins the working range on the upper track to the full width of the value track, showing the
  // second as an enlargement of the first.
  const CPoint corners[] = {{upperThumb_.left, layout_.rangeY},
                            {lowerThumb_.right, layout_.rangeY},
                            {layout_.left, layout_.valueY},
                            {layout_.right, layout_.valueY}};
  dc.Polygon(corners, 4);
  dc.SelectObject(previousBrush);
  dc.SelectObject(previousPen);
}

void CNonLinearSlider::DrawTrackCaptions(CDC& dc) const {
  dc.SetBkMode(TRANSPARENT);
  const COLORREF previousColour = dc.SetTextColor(rangeColor_);
  const UINT previousAlign = dc.SetTextAlign(TA_TOP | TA_CENTER);
  dc.TextOut(layout_.centre, layout_.rangeY, "Range");
  dc.TextOut(layout_.centre, layout_.valueY - dc.GetTextExtent("E").cy, "Value");
  dc.SetTextAlign(previousAlign);
  dc.SetTextColor(previousColour);
}

// ---- mouse ----

void CNonLinearSlider::OnLButtonDown(UINT, CPoint point) {
  const auto grab = [&](const CRect& thumb, bool& dragging) {
    if (!thumb.PtInRect(point)) return;
    dragging = true;
    grab_ = point.x - thumb.left;
    SetCapture();
  };
  grab(upperThumb_, draggingUpper_);
  grab(lowerThumb_, draggingLower_);
  grab(valueThumb_, draggingValue_);
  Invalidate();
}

void CNonLinearSlider::OnMouseMove(UINT, CPoint point) {
  if (!draggingUpper_ && !draggingLower_ && !draggingValue_) return;
  const int x = point.x - grab_;
  userChange_ = 1;
  const auto moveTo = [](CRect& thumb, int left) { thumb.OffsetRect(left - thumb.left, 0); };
  if (draggingUpper_) {
    // Keeps the upper thumb a pixel right of the lower one while the track has room, so the range
    // does not collapse to zero: with the lower thumb's right edge at 70, a pointer asking for 60
    // gets 71. The lower thumb is held back in the same way below.
    moveTo(upperThumb_, std::min(std::max(x, lowerThumb_.right + 1), layout_.right));
    ReadRangeFromThumbs();
    PlaceValueThumb();
    PostValue();
  } else if (draggingLower_) {
    moveTo(lowerThumb_, std::min(std::max(x, layout_.lowerMin), upperThumb_.left - layout_.thumbWidth - 1));
    ReadRangeFromThumbs();
    PlaceValueThumb();
    PostValue();
  } else {
    moveTo(valueThumb_, std::min(std::max(x, layout_.valueMin), layout_.valueMax));
    // With range 20 to 60 on 200 pixels, a thumb 50 pixels from valueMin reads 20 + 50 * 40 / 200
    // = 30. An empty range leaves an empty value thumb, which no click can grab.
    const float value = lower_ + float(valueThumb_.left - layout_.valueMin) * rangeSpan_ / float(layout_.length);
    if (value != value_) {
      value_ = value;
      PostValue();
    }
  }
  ShowNumbers();
}

void CNonLinearSlider::OnLButtonUp(UINT, CPoint) {
  if (!draggingUpper_ && !draggingLower_ && !draggingValue_) return;
  draggingUpper_ = draggingLower_ = draggingValue_ = false;
  ReleaseCapture();
  Invalidate();
}

// ---- typed numbers ----

float CNonLinearSlider::TypedNumber(const NMHDR* header) const {
  // The cast relies on the sender: CInPlaceEdit passes an NMLVDISPINFO, whose first member is the
  // header.
  const auto* info = reinterpret_cast<const NMLVDISPINFO*>(header);
  return info->item.pszText ? static_cast<float>(std::atof(info->item.pszText)) : 0.0f;
}

void CNonLinearSlider::OnValueTyped(NMHDR* header, LRESULT*) {
  const float typed = TypedNumber(header);
  userChange_ = 1;
  // The edit also reports when it merely loses the focus, so an unchanged number must not be
  // posted again.
  if (typed == value_) return;
  value_ = typed;
  // A value typed outside the working range widens it: with upper end 60, typing 75 moves that end
  // to 75.
  if (typed > upper_) {
    upper_ = typed;
    ShowNumbers();
  }
  if (typed < lower_) {
    lower_ = typed;
    ShowNumbers();
  }
  PlaceThumbsAndPost();
}

// A typed end keeps one unit from the other end.
void CNonLinearSlider::OnUpperTyped(NMHDR* header, LRESULT*) {
  const float typed = TypedNumber(header);
  userChange_ = 1;
  if (typed == upper_) return;
  // With the lower end at 20, typing 15 gives 21.
  upper_ = std::max(typed, lower_ + 1.0f);
  PlaceThumbsAndPost();
  // Comes after placing, because PlaceValueThumb may have pulled the value into the new range and
  // the edits must show the result.
  ShowNumbers();
}

void CNonLinearSlider::OnLowerTyped(NMHDR* header, LRESULT*) {
  const float typed = TypedNumber(header);
  userChange_ = 1;
  if (typed == lower_) return;
  lower_ = std::min(typed, upper_ - 1.0f);
  PlaceThumbsAndPost();
  ShowNumbers();
}

// ---- keyboard ----

void CNonLinearSlider::OnSetFocus(CWnd*) {
  if (!lowerEdit_) return;
  // The control hands its focus on to an edit; with Shift held it is entered from the far end, to
  // suit backward tabbing.
  TabToEdit(GetKeyState(VK_SHIFT) < 0 ? upperEdit_.get() : lowerEdit_.get());
}

void CNonLinearSlider::TabToEdit(CInPlaceEdit* edit) {
  // Taking the focus from another edit makes that edit validate and report its text before this
  // one is selected.
  edit->SetFocus();
  edit->SetSel(0, -1);
}

// Tab runs lower end -> value -> upper end, Shift+Tab back; past either end the window
// moves on to its next or previous control.
BOOL CNonLinearSlider::PreTranslateMessage(MSG* msg) {
  if (msg->message != WM_KEYDOWN || msg->wParam != VK_TAB || !valueEdit_) return COwnerDrawButton::PreTranslateMessage(msg);
  const bool backwards = GetKeyState(VK_SHIFT) < 0;
  CInPlaceEdit* next = nullptr;
  if (msg->hwnd == lowerEdit_->m_hWnd) next = backwards ? nullptr : valueEdit_.get();
  else if (msg->hwnd == valueEdit_->m_hWnd) next = backwards ? lowerEdit_.get() : upperEdit_.get();
  else if (msg->hwnd == upperEdit_->m_hWnd) next = backwards ? valueEdit_.get() : nullptr;
  else return COwnerDrawButton::PreTranslateMessage(msg);
  if (next) TabToEdit(next);
  else if (CWnd* parent = GetParent()) parent->SendMessage(WM_NEXTDLGCTL, backwards ? 1 : 0, 0);
  return TRUE;
}

}  // namespace oscilloscope
