/*
 * Draws a track bar on top of QSlider and gives CSliderCtrl its selection and tick marks. The
 * control's methods write to the widget's public fields and ask for a repaint; paintEvent then
 * draws the layers from back to front. PixelOf turns a value into a pixel for both the band and
 * the ticks, so these line up with the thumb.
 */
#include "platform/ui/detail/SliderWidget.h"

#include "platform/ui/Controls.h"
#include "platform/ui/Messages.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>

namespace platform::ui::detail {

SliderWidget::SliderWidget(DWORD style, QWidget* parent)
    : QSlider((style & TBS_VERT) ? Qt::Vertical : Qt::Horizontal, parent),
      selectionEnabled(style & TBS_ENABLESELRANGE),
      endTics_(!(style & TBS_NOTICKS)),
      autoTics_(style & TBS_AUTOTICKS) {
  const bool vertical = style & TBS_VERT;
  // The minimum sits at the top, and the up key moves towards it.
  setInvertedAppearance(vertical);
  setInvertedControls(vertical);
  setRange(0, 100);
  setPageStep(20);
  // The style draws these ticks itself, and PaintTics then stays out of the way.
  if (autoTics_) {
    setTickInterval(1);
    setTickPosition(vertical ? QSlider::TicksRight : QSlider::TicksBelow);
  }
}

// Gives the pixel of the thumb's centre at a value. The centre travels the groove less half a
// thumb at each end: with a groove from 0, 200 long, a thumb of 10 and the range 0 to 100, first
// is 5 and span 190, so value 50 lands at 5 + 95 = 100. Values outside the range are held to its
// ends, and a groove shorter than the thumb gives a span of 0.
int SliderWidget::PixelOf(int position) const {
  QStyleOptionSlider option;
  initStyleOption(&option);
  const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
  const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
  const bool horizontal = orientation() == Qt::Horizontal;
  const int handleLength = horizontal ? handle.width() : handle.height();
  const int first = (horizontal ? groove.x() : groove.y()) + handleLength / 2;
  const int span = (horizontal ? groove.width() : groove.height()) - handleLength;
  const int clamped = std::clamp(position, minimum(), maximum());
  return first + QStyle::sliderPositionFromValue(minimum(), maximum(), clamped, std::max(span, 0),
                                                 option.upsideDown);
}

void SliderWidget::PaintSelection(QPainter& painter) const {
  // An end before the start means no selection.
  if (!selectionEnabled || selectionEnd < selectionStart) return;
  QStyleOptionSlider option;
  initStyleOption(&option);
  const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
  int from = PixelOf(selectionStart);
  int to = PixelOf(selectionEnd);
  // With upsideDown set, larger values have smaller pixels, so the two ends can come out in
  // reverse.
  if (from > to) std::swap(from, to);
  const QColor band = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Highlight);
  if (orientation() == Qt::Horizontal) {
    const int middle = groove.center().y();
    // The band is 5 pixels thick around the groove's middle, and at least 1 long so that an equal
    // start and end still show.
    painter.fillRect(QRect(from, middle - 2, std::max(to - from, 1), 5), band);
    // Small marks above the channel at both ends of the selection.
    painter.setPen(palette().color(QPalette::WindowText));
    for (int x : {from, to}) painter.drawLine(x, groove.top() - 4, x, groove.top() - 1);
  } else {
    const int middle = groove.center().x();
    painter.fillRect(QRect(middle - 2, from, 5, std::max(to - from, 1)), band);
    painter.setPen(palette().color(QPalette::WindowText));
    for (int y : {from, to}) painter.drawLine(groove.left() - 4, y, groove.left() - 1, y);
  }
}

void SliderWidget::PaintTics(QPainter& painter) const {
  if (!endTics_ || autoTics_) return;  // automatic ticks are the style's own
  // Works on a copy, so the two end marks never enter the list that GetTics returns.
  std::vector<int> marks = tics;
  marks.push_back(minimum());
  marks.push_back(maximum());
  painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
  for (int position : marks) {
    // SetTic checked the range of its time; a range narrowed since then can leave marks outside,
    // and PixelOf would pile those up at the ends.
    if (position < minimum() || position > maximum()) continue;
    const int at = PixelOf(position);
    if (orientation() == Qt::Horizontal)
      painter.drawLine(at, height() - 5, at, height() - 1);
    else
      painter.drawLine(width() - 5, at, width() - 1, at);
  }
}

void SliderWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QStyleOptionSlider option;
  initStyleOption(&option);
  // The channel of a track bar is plain: a style's fill up to the thumb would read as a
  // range. Channel and ticks first, then the selection band, the thumb on top.
  QStyleOptionSlider channel = option;
  channel.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderTickmarks;
  // Styles commonly fill the travelled part with the highlight colour; giving it the button colour
  // makes it blend in.
  channel.palette.setColor(QPalette::Highlight, option.palette.color(QPalette::Button));
  style()->drawComplexControl(QStyle::CC_Slider, &channel, &painter, this);
  PaintTics(painter);
  PaintSelection(painter);
  // The thumb is drawn in a second pass, since one pass for the whole slider would put the
  // selection band over it.
  option.subControls = QStyle::SC_SliderHandle;
  if (isSliderDown()) {
    option.activeSubControls = QStyle::SC_SliderHandle;
    option.state |= QStyle::State_Sunken;
  }
  style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
}

}  // namespace platform::ui::detail

// ---- the control's selection and tick marks ----

namespace {
// Null when the control has no widget yet or one of another class; the methods below then do
// nothing or return zeros, FALSE or an empty list.
platform::ui::detail::SliderWidget* Track(const CWnd* w) {
  return dynamic_cast<platform::ui::detail::SliderWidget*>(w->GetWidget());
}
}  // namespace

void CSliderCtrl::SetSelection(int start, int end, BOOL) {
  if (auto* slider = Track(this)) {
    // The values are stored unchecked; PixelOf limits them to the range when they are drawn.
    slider->selectionStart = start;
    slider->selectionEnd = end;
    slider->update();
  }
}

void CSliderCtrl::GetSelection(int& start, int& end) const {
  auto* slider = Track(this);
  start = slider ? slider->selectionStart : 0;
  end = slider ? slider->selectionEnd : 0;
}

void CSliderCtrl::ClearSel(BOOL redraw) { SetSelection(0, 0, redraw); }

BOOL CSliderCtrl::SetTic(int position) {
  auto* slider = Track(this);
  if (!slider || position < slider->minimum() || position > slider->maximum()) return FALSE;
  // A repeated position is kept twice and drawn over itself. With automatic ticks the mark is
  // stored but not drawn.
  slider->tics.push_back(position);
  slider->update();
  return TRUE;
}

void CSliderCtrl::ClearTics(BOOL) {
  if (auto* slider = Track(this)) {
    slider->tics.clear();
    slider->update();
  }
}

std::vector<int> CSliderCtrl::GetTics() const {
  auto* slider = Track(this);
  return slider ? slider->tics : std::vector<int>{};
}
