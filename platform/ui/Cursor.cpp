/*
 * Maps the system cursor numbers to Qt shapes and puts the chosen shape on one widget at a time. A
 * handle is the address of an entry in a constant table, so nothing is allocated or freed.
 * SetCursor records the handle before it looks for a widget, so GetCursor answers with it even
 * when there was no widget to shape.
 */
#include "platform/ui/Cursor.h"

#include "platform/ui/Input.h"
#include "platform/ui/detail/Bridge.h"

#include <QApplication>
#include <QCursor>
#include <QWidget>

#include <iterator>

struct CursorResource {
  UINT id;
  Qt::CursorShape shape;
};

namespace {

constexpr CursorResource kCursors[] = {
    {IDC_ARROW, Qt::ArrowCursor},     {IDC_IBEAM, Qt::IBeamCursor},     {IDC_WAIT, Qt::WaitCursor},
    {IDC_CROSS, Qt::CrossCursor},     {IDC_SIZEWE, Qt::SizeHorCursor},  {IDC_SIZENS, Qt::SizeVerCursor},
    {IDC_SIZEALL, Qt::SizeAllCursor}, {IDC_HAND, Qt::PointingHandCursor},
};

// Used on the window thread only.
HCURSOR g_current = nullptr;

// A window that handles the mouse message or holds the capture decides alone, even if it has no
// widget; only without either does the widget under the pointer count, null outside the program's
// own.
QWidget* CursorWidget() {
  if (CWnd* window = platform::ui::detail::CursorTarget()) return window->GetWidget();
  if (CWnd* window = CWnd::GetCapture()) return window->GetWidget();
  return QApplication::widgetAt(QCursor::pos());
}

}  // namespace

namespace platform::ui::detail {

Qt::CursorShape CursorShapeOf(HCURSOR cursor) { return cursor ? cursor->shape : Qt::BlankCursor; }

}  // namespace platform::ui::detail

HCURSOR LoadCursor(const void*, UINT id) {
  for (const CursorResource& cursor : kCursors)
    if (cursor.id == id) return &cursor;
  return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
  const HCURSOR previous = g_current;
  g_current = cursor;
  if (QWidget* widget = CursorWidget()) widget->setCursor(platform::ui::detail::CursorShapeOf(cursor));
  return previous;
}

HCURSOR GetCursor() { return g_current; }

UINT CursorResourceId(HCURSOR cursor) { return cursor ? cursor->id : 0; }

BOOL SetCursorPos(int x, int y) {
  QCursor::setPos(x, y);
  return TRUE;
}

BOOL GetCursorPos(CPoint* point) {
  if (!point) return FALSE;
  const QPoint at = QCursor::pos();
  *point = CPoint(at.x(), at.y());
  return TRUE;
}
