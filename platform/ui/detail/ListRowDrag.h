#pragma once
// Inside the window layer: how a list control tells a row dragged with the left button.
// A press on a row arms the drag; once the pointer has moved the system's drag distance
// with the button held, the list tells its parent LVN_BEGINDRAG. A parent that takes the
// mouse capture while it handles the notification gets the rest of the drag, each move
// as WM_MOUSEMOVE and the release as WM_LBUTTONUP in its own client coordinates, and the
// list does nothing more with it (no selection change, no click). A drag the parent does
// not take is the list's own again (the rows the pointer sweeps are selected).

#include "platform/ui/Types.h"

#include <QPoint>

#include <functional>

class QMouseEvent;
class QWidget;

namespace platform::ui::detail {

class ListRowDrag {
 public:
  // Tells the parent that `row` is being dragged from `pressedAt` (in the surface's
  // coordinates); the capture holder afterwards is who takes the drag.
  std::function<void(int row, QWidget* surface, QPoint pressedAt)> onBegin;

  // A press, once the surface has handled it (`row` under it, -1 for none).
  void Pressed(const QMouseEvent& event, int row);
  // A move or release, before the surface handles it: true when the event belongs to the
  // drag and the surface must leave it alone.
  bool Moved(QWidget* surface, const QMouseEvent& event);
  bool Released(const QMouseEvent& event);

 private:
  enum class State { Idle, Armed, Handed, ListOwn };
  void Forward(const QMouseEvent& event) const;

  State state_ = State::Idle;
  int row_ = -1;
  QPoint pressedAt_;
  HWND taker_ = 0;
};

}  // namespace platform::ui::detail
