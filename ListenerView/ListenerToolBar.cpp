/*
 * Draws the button pictures with a painter and turns tool bar buttons into room for controls. Both
 * placing functions take the same path: Slot makes the button a separator and returns its
 * rectangle, the control is created there as a child of the bar under the button's own id, and the
 * font is set last. If the control cannot be created they return FALSE, with the separator already
 * in place.
 */
#include "ListenerView/ListenerToolBar.h"

#include <QPainter>

namespace listener {

QImage ToolPicture(int image) {
  QImage picture(16, 15, QImage::Format_ARGB32);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing, false);
  const QColor ink(0, 0, 0);
  switch (image) {
    case 0:  // a disk
      p.fillRect(2, 1, 12, 13, QColor(0, 0, 128));
      p.fillRect(4, 2, 8, 5, Qt::white);
      p.fillRect(5, 10, 6, 4, QColor(192, 192, 192));
      break;
    case 1:  // a circular arrow
      p.setPen(QPen(QColor(0, 128, 0), 2));
      // Qt takes arc angles in sixteenths of a degree, counter-clockwise from three o'clock, so
      // this runs from 30 to 330 degrees and leaves a gap at the right.
      p.drawArc(3, 2, 10, 10, 30 * 16, 300 * 16);
      p.fillRect(11, 1, 3, 4, QColor(0, 128, 0));
      break;
    case 2:  // two bars
      p.fillRect(4, 2, 3, 11, ink);
      p.fillRect(9, 2, 3, 11, ink);
      break;
    default: {  // "A" with a plus or a minus
      QFont font("Arial");
      font.setPixelSize(11);
      font.setBold(true);
      p.setFont(font);
      p.setPen(ink);
      p.drawText(QRect(0, 2, 10, 12), Qt::AlignCenter, "A");
      p.fillRect(10, 7, 5, 1, ink);
      if (image == 3) p.fillRect(12, 5, 1, 5, ink);
      break;
    }
  }
  return picture;
}

namespace {

CRect Slot(CToolBar& bar, UINT id, int width) {
  const int index = bar.CommandToIndex(id);
  // For a separator the last argument is its width in pixels. The rectangle is read only
  // afterwards, so that it has the new width.
  bar.SetButtonInfo(index, id, TBBS_SEPARATOR, width);
  CRect slot;
  bar.GetItemRect(index, &slot);
  slot.top += 3;
  return slot;
}

void SetDialogFont(CWnd& control) {
  CFont font;
  font.CreatePointFont(80, "MS Shell Dlg");
  control.SetFont(&font);
}

}  // namespace

BOOL PlaceToolBarLabel(CToolBar& bar, UINT id, int width, CStatic& label, const char* text) {
  if (!label.Create(text, WS_CHILD | WS_VISIBLE | SS_CENTER, Slot(bar, id, width), &bar, id)) return FALSE;
  SetDialogFont(label);
  return TRUE;
}

BOOL PlaceToolBarCounter(CToolBar& bar, UINT id, int width, CEdit& counter) {
  if (!counter.Create(WS_CHILD | WS_VISIBLE | ES_READONLY | ES_CENTER, Slot(bar, id, width), &bar, id)) return FALSE;
  SetDialogFont(counter);
  return TRUE;
}

}  // namespace listener
