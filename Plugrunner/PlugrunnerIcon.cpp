// The extension-control program's picture: a plug on a dark panel, its cable leading off.

#include "Plugrunner/PlugrunnerDlg.h"

#include <QImage>
#include <QPainter>

namespace {

QImage PlugrunnerPicture() {
  QImage image(32, 32, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(40, 50, 70));
  painter.drawRoundedRect(QRectF(1, 1, 30, 30), 4, 4);
  painter.setBrush(QColor(220, 220, 225));
  painter.drawRect(QRectF(11, 4, 3, 7));  // the prongs
  painter.drawRect(QRectF(18, 4, 3, 7));
  painter.setBrush(QColor(80, 200, 120));
  painter.drawRoundedRect(QRectF(8, 10, 16, 11), 2, 2);  // the body
  painter.setPen(QPen(QColor(80, 200, 120), 3));
  painter.drawLine(QPointF(16, 21), QPointF(16, 29));  // the cable
  return image;
}

}  // namespace

void RegisterPlugrunnerIcon() { RegisterIcon(IDR_MAINFRAME, PlugrunnerPicture()); }
