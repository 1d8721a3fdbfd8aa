#pragma once
// A sizable dialog whose layout needs more room than its window has gives way as dialogs do:
// its controls scroll in the room its menu and control bars leave, and scroll bars reach the
// rest; the bars stay at the window's edges. While the window has the room its layout needs,
// the controls are the dialog's own children, exactly where its layout puts them.
//
// The dialog lays its controls out in its own client coordinates as it always does, at the
// size Fit returns (never smaller than its layout needs), and reads and places them through
// ItemRect and MoveItem, which know where the controls lie while they scroll.
//
//   void CMyDialog::Layout() {
//     const CSize size = m_scroller.Fit(CSize(minWidth, minHeight), RoomLeftByBars(this, ...), firstRowTop);
//     ... m_scroller.MoveItem(IDC_LIST, m, top, size.cx - 2 * m, ...) ...
//   }

#include "platform/ui/Wnd.h"

class QScrollArea;
class QWidget;

class CDialogScroller {
 public:
  explicit CDialogScroller(CWnd& dialog) : dialog_(dialog) {}
  ~CDialogScroller();
  CDialogScroller(const CDialogScroller&) = delete;
  CDialogScroller& operator=(const CDialogScroller&) = delete;

  // The client size to lay the controls out at: the client's own, grown to `minimum` where
  // it is smaller. `room` is the part of the client area the bars leave (client
  // coordinates); where the layout needs more than it holds, the controls scroll in it.
  // `top` is where the layout's first row starts, which may lie above the room (a group
  // box's blank margin under a bar): scrolled, the controls show from there.
  CSize Fit(const CSize& minimum, const CRect& room, int top);
  // The smallest client size to keep the window at for a layout that needs `minimum`: that
  // size, yielded to what the work area the window lies on holds (the controls scroll in the
  // rest). On a screen nobody sees (offscreen), the layout's.
  CSize Smallest(const CSize& minimum) const;
  // The controls are the dialog's own children again, where the layout put them.
  void Release();
  bool Scrolls() const { return area_ != nullptr; }

  // A control's rectangle in the dialog's client coordinates as its layout counts them, and
  // a move to a place given so (a negative width or height keeps the control's own).
  CRect ItemRect(int id) const;
  void MoveItem(int id, int x, int y, int width = -1, int height = -1);

 private:
  bool Scrolled(const QWidget* control) const;
  void Take(const QPoint& origin);
  void Shift(const QPoint& origin);

  CWnd& dialog_;
  QScrollArea* area_ = nullptr;
  QWidget* content_ = nullptr;
  // Where the content's corner lies in the layout's coordinates.
  QPoint origin_;
};
