/*
 * Decides whether the list or another window gets a mouse move or release, as a state machine that
 * every press restarts. Armed swallows moves until the drag distance is reached; then onBegin
 * runs, once per press, and the mouse capture it leaves behind decides between Handed and ListOwn.
 */
#include "platform/ui/detail/ListRowDrag.h"

#include "platform/ui/detail/Bridge.h"

#include <QApplication>
#include <QMouseEvent>

namespace platform::ui::detail {

void ListRowDrag::Pressed(const QMouseEvent& event, int row) {
  const bool arm = event.button() == Qt::LeftButton && row >= 0;
  state_ = arm ? State::Armed : State::Idle;
  row_ = row;
  pressedAt_ = event.pos();
  taker_ = 0;
}

bool ListRowDrag::Moved(QWidget* surface, const QMouseEvent& event) {
  switch (state_) {
    case State::Idle:
    case State::ListOwn:
      return false;
    case State::Handed:
      Forward(event);
      return true;
    case State::Armed:
      break;
  }
  if (!(event.buttons() & Qt::LeftButton)) {
    state_ = State::Idle;
    return false;
  }
  // Short of the drag distance the press stays a click in the making.
  if ((event.pos() - pressedAt_).manhattanLength() < QApplication::startDragDistance()) return true;
  // A capture already held before the notification does not count as taking the drag, so the
  // holder is compared with the one afterwards.
  CWnd* before = CWnd::GetCapture();
  if (onBegin) onBegin(row_, surface, pressedAt_);
  CWnd* taker = CWnd::GetCapture();
  CWnd* list = CWnd::FromWidget(surface, true);
  if (!taker || taker == before || taker == list) {
    state_ = State::ListOwn;
    return false;
  }
  state_ = State::Handed;
  taker_ = taker->m_hWnd;
  Forward(event);
  return true;
}

bool ListRowDrag::Released(const QMouseEvent& event) {
  const State state = state_;
  if (state == State::Handed && event.button() == Qt::LeftButton) {
    Forward(event);
    state_ = State::Idle;
    return true;
  }
  if (event.button() == Qt::LeftButton) state_ = State::Idle;
  // Another button let go during a handed drag is kept from the list but not forwarded.
  return state == State::Handed;
}

// To the window that took the drag, while it holds the capture.
void ListRowDrag::Forward(const QMouseEvent& event) const {
  CWnd* taker = CWnd::GetCapture();
  if (!taker || taker->m_hWnd != taker_ || !taker->GetWidget()) return;
  // The event's own position is relative to the list's surface, so the taker's is worked out from
  // the screen point: (300, 200) over a widget whose corner is at (250, 180) becomes (50, 20).
  const QPoint at = taker->GetWidget()->mapFromGlobal(event.globalPos());
  QMouseEvent moved(event.type(), at, event.globalPos(), event.button(), event.buttons(), event.modifiers());
  TranslateInputEvent(taker, &moved);
}

}  // namespace platform::ui::detail
