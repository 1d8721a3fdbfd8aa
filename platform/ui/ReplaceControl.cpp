/*
 * Swaps a dialog's placeholder for another window, reading its place and state first because
 * destroying it loses them.
 */
#include "platform/ui/ReplaceControl.h"

#include <QPointer>
#include <QWidget>

BOOL ReplaceWindowControl(CWnd* dialog, CWnd* control, UINT id) {
  if (!dialog || !dialog->GetWidget() || !control || control->GetWidget()) return FALSE;
  CWnd* item = dialog->GetDlgItem(int(id));
  if (!item || !item->GetWidget()) return FALSE;
  QPointer<QWidget> placeholder = item->GetWidget();
  const QPoint origin = placeholder->mapTo(dialog->GetWidget(), QPoint(0, 0));
  const CRect rect(origin.x(), origin.y(), origin.x() + placeholder->width(), origin.y() + placeholder->height());
  DWORD style = WS_CHILD;
  // isHidden() tells an explicitly hidden control from one that is merely not on screen because
  // its dialog has not been shown yet.
  if (!placeholder->isHidden()) style |= WS_VISIBLE;
  if (!placeholder->isEnabled()) style |= WS_DISABLED;
  if (placeholder->focusPolicy() & Qt::TabFocus) style |= WS_TABSTOP;
  item->DestroyWindow();
  // The QPointer is null if DestroyWindow already deleted the widget, and deleting null does
  // nothing.
  delete placeholder.data();  // a template's control is not owned by its window object
  if (!control->CreateEx(0, nullptr, style, rect, dialog, id)) return FALSE;
  if (style & WS_TABSTOP) control->GetWidget()->setFocusPolicy(Qt::StrongFocus);
  return TRUE;
}
