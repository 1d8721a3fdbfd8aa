/*
 * Shows the rows of another item view a second time, as icons that each stand at a place of their
 * own. Model, selection model and delegate are that view's, so a selection made in one shows in
 * the other. SetSmallIcons picks the icon and cell sizes, and viewOptions follows the same flag
 * when rows are drawn. Mouse events pass through two optional hooks round QListView's own
 * handling.
 */
#include "platform/ui/detail/ListIconPane.h"

#include <QMouseEvent>

namespace platform::ui::detail {

namespace {

// Cells of the layout of new rows: room for a label of about twelve characters.
constexpr QSize kLargeCell(88, 72);
constexpr QSize kSmallCell(140, 20);

}  // namespace

ListIconPane::ListIconPane(QAbstractItemView* rows) : QListView(rows), rows_(rows) {
  setModel(rows->model());
  // Must follow setModel, which gives the view a new selection model of its own and would undo the
  // sharing.
  setSelectionModel(rows->selectionModel());
  setItemDelegate(rows->itemDelegate());
  setSelectionMode(rows->selectionMode());
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::NoFocus);
  setViewMode(QListView::IconMode);
  setMovement(QListView::Free);
  setResizeMode(QListView::Fixed);
  // Must follow setMovement, since Free movement switches dragging on.
  setDragEnabled(false);
  setWordWrap(true);
  setTextElideMode(Qt::ElideRight);
  SetSmallIcons(false);
}

void ListIconPane::SetSmallIcons(bool small) {
  small_ = small;
  setIconSize(small ? QSize(16, 16) : QSize(32, 32));
  // A large cell is 72 high, which leaves 40 below the 32-pixel icon for the wrapped label.
  setGridSize(small ? kSmallCell : kLargeCell);
}

void ListIconPane::SetRowPosition(int row, QPoint viewPoint) {
  const QModelIndex index = model()->index(row, 0);
  // Laid out first, so that the position is not replaced by the layout of new rows.
  executeDelayedItemsLayout();
  setPositionForIndex(viewPoint, index);
  viewport()->update();
}

QStyleOptionViewItem ListIconPane::viewOptions() const {
  QStyleOptionViewItem option = QListView::viewOptions();
  if (small_) {
    option.decorationPosition = QStyleOptionViewItem::Left;
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
  }
  return option;
}

QStyleOptionViewItem ListIconPane::PlainRowOptions() const {
  QStyleOptionViewItem option = viewOptions();
  option.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
  return option;
}

template <typename Handle>
void ListIconPane::Mouse(MouseStep step, QMouseEvent* event, Handle handle) {
  // True from `before` skips both QListView's handling and `after`.
  if (before && before(this, step, event)) return;
  handle();
  if (after) after(this, step, event);
}

// Focus moves before the `before` hook runs, so a press which that hook takes still focuses the
// control.
void ListIconPane::mousePressEvent(QMouseEvent* event) {
  // The control keeps the keyboard focus for the pane.
  if (rows_->focusPolicy() & Qt::ClickFocus) rows_->setFocus(Qt::MouseFocusReason);
  Mouse(MouseStep::Press, event, [&] { QListView::mousePressEvent(event); });
}
void ListIconPane::mouseMoveEvent(QMouseEvent* event) {
  Mouse(MouseStep::Move, event, [&] { QListView::mouseMoveEvent(event); });
}
void ListIconPane::mouseReleaseEvent(QMouseEvent* event) {
  Mouse(MouseStep::Release, event, [&] { QListView::mouseReleaseEvent(event); });
}
void ListIconPane::mouseDoubleClickEvent(QMouseEvent* event) {
  Mouse(MouseStep::DoubleClick, event, [&] { QListView::mouseDoubleClickEvent(event); });
}

}  // namespace platform::ui::detail
