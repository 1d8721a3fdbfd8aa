#include "File/FileIcons.h"

#include "platform/ui/Icons.h"

#include <QImage>
#include <QPainter>

namespace {

constexpr int kSide = 32;

QImage Blank() {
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
  p.drawRect(QRectF(8, 6, 6, 20));
  p.drawRect(QRectF(18, 6, 6, 20));
  if (crossed) {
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

}  // namespace

void RegisterFileIcons() {
  if (LoadIcon(IDI_RECORD)) return;
  RegisterIcon(IDI_RECORD, Record());
  RegisterIcon(IDI_PAUSE, Pause(false));
  RegisterIcon(IDI_STOP, Stop());
  RegisterIcon(IDI_NO_PAUSE, Pause(true));
}
