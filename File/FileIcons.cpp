/*
 * Paints the recording window's pictures with QPainter instead of reading image files, and
 * registers them by resource number. Each drawing function starts from the same transparent square
 * and returns a finished image. RegisterFileIcons draws and registers the whole set in one pass,
 * unless the set is already there.
 */
#include "File/FileIcons.h"

#include "platform/ui/Icons.h"

#include <QImage>
#include <QPainter>
#include <QPolygonF>

namespace {

constexpr int kSide = 32;

QImage Blank() {
  // A new QImage holds uninitialised pixels, so the fill must come before any drawing.
  QImage image(kSide, kSide, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  return image;
}

QImage Record() {
  QImage image = Blank();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(120, 0, 0), 2));
  p.setBrush(QColor(220, 20, 20));
  p.drawEllipse(QRectF(5, 5, 22, 22));
  return image;
}

QImage Pause(bool crossed) {
  QImage image = Blank();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(40, 40, 150));
  // The bars span x 8 to 14 and 18 to 24, which centres the pair on 16, half of kSide.
  p.drawRect(QRectF(8, 6, 6, 20));
  p.drawRect(QRectF(18, 6, 6, 20));
  if (crossed) {
    // The pen was switched off for the bars, so the stroke needs its own; drawn last, it lies over
    // them.
    p.setPen(QPen(QColor(210, 0, 0), 3));
    p.drawLine(QPointF(5, 27), QPointF(27, 5));
  }
  return image;
}

QImage Stop() {
  QImage image = Blank();
  QPainter p(&image);
  p.setPen(QPen(QColor(20, 20, 20), 1));
  p.setBrush(QColor(60, 60, 60));
  p.drawRect(QRectF(7, 7, 18, 18));
  return image;
}

// A camera: the video-tracking program's status.
QImage Tracker() {
  QImage image = Blank();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(20, 20, 20), 1.5));
  p.setBrush(QColor(70, 110, 170));
  p.drawRoundedRect(QRectF(3, 9, 19, 15), 3, 3);
  // The lens hood starts at x 22, the body's right edge (3 + 19), so the two shapes join.
  p.drawPolygon(QPolygonF({QPointF(22, 14), QPointF(29, 10), QPointF(29, 23), QPointF(22, 19)}));
  p.setBrush(QColor(230, 230, 240));
  p.drawEllipse(QRectF(8, 12, 9, 9));
  return image;
}

// The program: a disk with a red recording dot.
QImage Program() {
  QImage image = Blank();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(20, 20, 40), 1.5));
  p.setBrush(QColor(60, 80, 130));
  p.drawRoundedRect(QRectF(2, 2, 28, 28), 3, 3);
  p.setBrush(QColor(210, 210, 220));
  p.drawRect(QRectF(8, 2, 16, 10));
  p.setPen(QPen(QColor(120, 0, 0), 1.5));
  p.setBrush(QColor(225, 25, 25));
  p.drawEllipse(QRectF(10, 15, 12, 12));
  return image;
}

}  // namespace

void RegisterFileIcons() {
  // The record picture stands for the whole set: once it is found, nothing below runs again.
  if (LoadIcon(IDI_RECORD)) return;
  RegisterIcon(IDI_RECORD, Record());
  RegisterIcon(IDI_PAUSE, Pause(false));
  RegisterIcon(IDI_STOP, Stop());
  RegisterIcon(IDI_NO_PAUSE, Pause(true));
  RegisterIcon(IDI_TRACKER, Tracker());
  RegisterIcon(IDR_MAINFRAME, Program());
}
