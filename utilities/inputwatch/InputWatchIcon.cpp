// The watches' pictures: a magnifier over a row of bits, amber for the serial watch and
// green for the digital one.

#include "utilities/inputwatch/InputWatchDlg.h"

#include <QImage>
#include <QPainter>

namespace {

QImage WatchPicture(const QColor& bits) {
  QImage image(32, 32, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(30, 40, 60));
  painter.drawRoundedRect(QRectF(1, 7, 30, 14), 3, 3);
  const bool set[] = {true, false, true, true, false, true};
  for (int i = 0; i < 6; ++i) {
    painter.setBrush(set[i] ? bits : QColor(90, 90, 100));
    painter.drawRect(QRectF(3.5 + i * 4.5, 11, 3, 6));
  }
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(QColor(240, 240, 240), 2.2));
  painter.drawEllipse(QRectF(14, 13, 11, 11));
  painter.drawLine(QPointF(23.5, 22.5), QPointF(29.5, 28.5));
  return image;
}

}  // namespace

void RegisterInputWatchIcon(inputwatch::WatchedInput input) {
  // One program shows one of the two; tests that open both see each in turn.
  RegisterIcon(IDR_MAINFRAME, WatchPicture(input == inputwatch::WatchedInput::Serial ? QColor(250, 180, 40)
                                                                                     : QColor(60, 210, 90)));
}
