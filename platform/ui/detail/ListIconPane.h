#pragma once
// Inside the window layer: the rows of a list control in its icon and small-icon views.
// Each row stands at a position of its own (its upper-left corner, in view coordinates:
// the pane's contents, which scroll under the client area); new rows are laid out left
// to right in rows of cells, and a row keeps the position the program gives it. The pane
// covers the control's report list and shows the same rows and selection; the keyboard
// focus stays with the control, which hands the pane its keys.

#include <QListView>

#include <functional>

class QKeyEvent;

namespace platform::ui::detail {

// Which mouse handler of a list's surface an event came to.
enum class MouseStep { Press, Move, Release, DoubleClick };

class ListIconPane : public QListView {
 public:
  // Over `rows` (the control's report list): its rows, selection and cell drawing.
  explicit ListIconPane(QAbstractItemView* rows);

  // Large icons with the label below, or small ones with the label beside.
  void SetSmallIcons(bool small);
  bool SmallIcons() const { return small_; }
  // The view origin: the view coordinates shown at the client area's upper-left corner.
  QPoint Origin() const { return QPoint(horizontalOffset(), verticalOffset()); }
  void SetRowPosition(int row, QPoint viewPoint);
  // How a row is drawn when nothing about it is special (for its drag image).
  QStyleOptionViewItem PlainRowOptions() const;
  void HandleKey(QKeyEvent* event) { QListView::keyPressEvent(event); }

  // The control's own handling of a mouse event: `before` runs first and takes the event
  // when it returns true; `after` runs once the pane has handled it.
  std::function<bool(QAbstractItemView* surface, MouseStep step, QMouseEvent* event)> before;
  std::function<void(QAbstractItemView* surface, MouseStep step, QMouseEvent* event)> after;

 protected:
  QStyleOptionViewItem viewOptions() const override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  template <typename Handle>
  void Mouse(MouseStep step, QMouseEvent* event, Handle handle);

  QWidget* rows_;
  bool small_ = false;
};

}  // namespace platform::ui::detail
