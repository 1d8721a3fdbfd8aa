// The threshold program's picture: a noise trace crossed by its threshold line.

#include "Levelgate/DlgLevelgate.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace {

QImage LevelgatePicture() {
  QImage image(32, 32, QImage::Format_ARGB32);
  // A new QImage has uninitialized pixels, so the corners outside the rounded square must be
  // cleared.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(20, 20, 30));
  painter.drawRoundedRect(QRectF(1, 1, 30, 30), 4, 4);
  QPainterPath trace;
  // Thirteen points, 2.2 apart from x = 3 to 3 + 12 x 2.2 = 29.4. As y grows downward, the 27 is
  // the one dip past the threshold line at y = 24.
  const int heights[] = {16, 13, 18, 12, 17, 27, 6, 15, 19, 14, 17, 13, 16};
  trace.moveTo(3, heights[0]);
  for (int i = 1; i < 13; ++i) trace.lineTo(3 + i * 2.2, heights[i]);
  painter.setPen(QPen(QColor(0, 220, 90), 1.6));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(trace);
  painter.setPen(QPen(QColor(230, 40, 40), 2, Qt::DashLine));
  painter.drawLine(QPointF(3, 24), QPointF(29, 24));
  return image;
}

}  // namespace

void RegisterLevelgateIcon() {
  // The static's initializer runs on the first call only, so later calls register nothing.
  static const bool registered = [] {
    RegisterIcon(IDR_MAINFRAME, LevelgatePicture());
    return true;
  }();
  (void)registered;
}
