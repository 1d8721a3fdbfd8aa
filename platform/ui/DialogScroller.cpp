/*
 * Moves a dialog's controls into a scrolling content widget when the layout needs more than the
 * client area holds, and back when it fits again. Fit decides this at each layout and calls Take,
 * Shift or Release; the caller then places the controls for the size it returned. While they
 * scroll, origin_ ties the two coordinate systems together: layout place = place in the content +
 * origin_. ItemRect and MoveItem apply that offset to controls lying directly in the content and
 * leave the others to the plain helpers.
 */
#include "platform/ui/DialogScroller.h"

#include "platform/ui/ControlBars.h"
#include "platform/ui/DialogItems.h"
#include "platform/ui/Monitors.h"
#include "platform/ui/detail/Bridge.h"

#include <QApplication>
#include <QMenuBar>
#include <QPointer>
#include <QScrollArea>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace {

// The menu bar and the control bars keep to the window's edges; everything else scrolls.
bool StaysAtTheEdge(const QWidget* child) {
  return qobject_cast<const QMenuBar*>(child) || dynamic_cast<CControlBar*>(CWnd::FromWidget(child));
}

// Gives the children to another parent in their stacking order, each moved by `by` and shown
// or hidden as it was (a widget given another parent is hidden), the focus where it was.
void MoveChildren(const std::vector<QWidget*>& children, QWidget* parent, const QPoint& by) {
  // The QPointer turns null should the focused widget be deleted during the moves.
  const QPointer<QWidget> focus = QApplication::focusWidget();
  for (QWidget* child : children) {
    // State and place are read before setParent, which hides the widget and puts it at (0, 0).
    // isHidden tells the control's own state even while its dialog is not shown yet.
    const bool hidden = child->isHidden();
    const QPoint at = child->pos() + by;
    child->setParent(parent);
    child->move(at);
    child->setVisible(!hidden);
  }
  if (focus && !focus->hasFocus() && focus->isVisible()) focus->setFocus(Qt::OtherFocusReason);
}

std::vector<QWidget*> ChildWidgets(const QWidget* parent, const QWidget* except) {
  std::vector<QWidget*> children;
  for (QObject* object : parent->children()) {
    auto* child = qobject_cast<QWidget*>(object);
    // Child widgets that are windows of their own stay with the dialog.
    if (child && child != except && !child->isWindow() && !StaysAtTheEdge(child)) children.push_back(child);
  }
  return children;
}

}  // namespace

// The scroll area is a child of the dialog's widget, which deletes it.
CDialogScroller::~CDialogScroller() = default;

CSize CDialogScroller::Fit(const CSize& minimum, const CRect& room, int top) {
  QWidget* dialog = dialog_.GetWidget();
  if (!dialog) return minimum;
  const QSize client = dialog->size();
  // A scroll bar the room needs takes its width (height) from the room across (down).
  const int bar = dialog->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, dialog);
  int width = client.width(), height = client.height();
  // One bar can call for the other. With a client of 400 x 300, a minimum of 395 x 320 and bars of
  // 16, the bar down leaves a width of 384, so a bar across is needed too.
  bool down = height < minimum.cy;
  if (down) width -= bar;
  const bool across = width < minimum.cx;
  if (across) {
    height -= bar;
    // The same the other way round: for a minimum of 410 x 290 the bar across leaves a height of
    // 284, so the bar down comes in.
    if (!down && height < minimum.cy) {
      down = true;
      width -= bar;
    }
  }
  if (!down && !across) {
    Release();
    return CSize(client.width(), client.height());
  }
  // For a minimum of 500 x 400, a client of 400 x 300, a room from (0, 30) to (400, 280) and `top`
  // 30, the layout is 500 x 400 and the content 500 x 350: 30 lie above the origin and 20 below
  // the room.
  const QSize laid(std::max(width, int(minimum.cx)), std::max(height, int(minimum.cy)));
  const QPoint origin(room.left, std::min(int(room.top), top));
  if (!area_)
    Take(origin);
  else if (origin != origin_)
    Shift(origin);
  area_->setGeometry(room.left, room.top, std::max(0, int(room.Width())), std::max(0, int(room.Height())));
  // The content is the layout from its origin down to what the bars take below the room.
  content_->resize(laid.width() - origin.x() - (client.width() - room.right),
                   laid.height() - origin.y() - (client.height() - room.bottom));
  return CSize(laid.width(), laid.height());
}

CSize CDialogScroller::Smallest(const CSize& minimum) const {
  const QWidget* dialog = dialog_.GetWidget();
  if (!dialog || platform::ui::detail::Headless()) return minimum;
  CRect outer;
  dialog_.GetWindowRect(&outer);
  const std::optional<MonitorInfo> monitor =
      MonitorFromPoint(CPoint((outer.left + outer.right) / 2, (outer.top + outer.bottom) / 2));
  if (!monitor) return minimum;
  // The frame round the client area takes its part of the work area.
  const int width = monitor->rcWork.Width() - (outer.Width() - dialog->width());
  const int height = monitor->rcWork.Height() - (outer.Height() - dialog->height());
  return CSize(std::max(0, std::min(int(minimum.cx), width)), std::max(0, std::min(int(minimum.cy), height)));
}

void CDialogScroller::Take(const QPoint& origin) {
  QWidget* dialog = dialog_.GetWidget();
  area_ = new QScrollArea(dialog);
  area_->setFrameShape(QFrame::NoFrame);
  area_->setFocusPolicy(Qt::NoFocus);
  area_->setWidgetResizable(false);
  area_->viewport()->setAutoFillBackground(false);
  content_ = new QWidget;
  content_->setAutoFillBackground(false);
  // The children move before setWidget, which makes the scroll area the owner of the content. The
  // area is excepted because it is itself a child of the dialog by now.
  MoveChildren(ChildWidgets(dialog, area_), content_, -origin);
  area_->setWidget(content_);
  area_->show();
  origin_ = origin;
}

void CDialogScroller::Shift(const QPoint& origin) {
  // Keeps the layout places: with the origin going from 30 to 50, a control at 10 goes to -10 and
  // still counts as 40.
  for (QWidget* child : ChildWidgets(content_, nullptr)) child->move(child->pos() + origin_ - origin);
  origin_ = origin;
}

void CDialogScroller::Release() {
  if (!area_) return;
  // The controls have to leave first, as deleting the area deletes the content and whatever is
  // still in it.
  MoveChildren(ChildWidgets(content_, nullptr), dialog_.GetWidget(), origin_);
  delete area_;
  area_ = nullptr;
  content_ = nullptr;
}

bool CDialogScroller::Scrolled(const QWidget* control) const {
  return area_ && control && control->parentWidget() == content_;
}

CRect CDialogScroller::ItemRect(int id) const {
  const CWnd* control = dialog_.GetDlgItem(id);
  if (!control || !Scrolled(control->GetWidget())) return ::ItemRect(dialog_, id);
  // The right and bottom edges come from the size because QRect::right() and bottom() name the
  // last pixel inside, one less than CRect's.
  const QRect place = control->GetWidget()->geometry().translated(origin_);
  return CRect(place.left(), place.top(), place.left() + place.width(), place.top() + place.height());
}

void CDialogScroller::MoveItem(int id, int x, int y, int width, int height) {
  CWnd* control = dialog_.GetDlgItem(id);
  if (!control || !Scrolled(control->GetWidget())) return ::MoveItem(dialog_, id, x, y, width, height);
  const CRect now = ItemRect(id);
  control->MoveWindow(x - origin_.x(), y - origin_.y(), width < 0 ? now.Width() : std::max(0, width),
                      height < 0 ? now.Height() : std::max(0, height));
}
