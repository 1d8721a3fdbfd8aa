#include "ChannelGrid/GridToolPictures.h"

#include <QPainter>

namespace grid {

QImage GridToolPicture(GridTool tool) {
  QImage picture(16, 15, QImage::Format_ARGB32);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing, false);
  const QColor ink(0, 0, 0);
  switch (tool) {
    case GridTool::Hold:  // two bars
      p.fillRect(4, 2, 3, 11, ink);
      p.fillRect(9, 2, 3, 11, ink);
      break;
    case GridTool::OpenMap:  // an open folder
      p.fillRect(1, 4, 13, 9, QColor(192, 160, 0));
      p.fillRect(1, 3, 5, 2, QColor(192, 160, 0));
      break;
    case GridTool::DefaultMap:  // a grid, with a mark for its information
    case GridTool::MapInfo:
      p.setPen(ink);
      for (int k = 0; k <= 12; k += 4) {
        p.drawLine(2 + k, 1, 2 + k, 13);
        p.drawLine(2, 1 + k, 14, 1 + k);
      }
      if (tool == GridTool::MapInfo) p.fillRect(7, 6, 3, 3, QColor(0, 0, 255));
      break;
    case GridTool::TitleLarger:  // "A" with a plus or a minus
    case GridTool::TitleSmaller: {
      QFont font("Arial");
      font.setPixelSize(11);
      font.setBold(true);
      p.setFont(font);
      p.setPen(ink);
      p.drawText(QRect(0, 2, 10, 12), Qt::AlignCenter, "A");
      p.fillRect(10, 7, 5, 1, ink);
      if (tool == GridTool::TitleLarger) p.fillRect(12, 5, 1, 5, ink);
      break;
    }
    case GridTool::Refresh:  // a circular arrow
      p.setPen(QPen(QColor(0, 128, 0), 2));
      p.drawArc(3, 2, 10, 10, 30 * 16, 300 * 16);
      break;
    case GridTool::Magnify:  // a lens
      p.setPen(QPen(ink, 2));
      p.drawEllipse(2, 2, 7, 7);
      p.drawLine(9, 9, 12, 12);
      break;
    case GridTool::Broadcast:  // waves going out from a point, the widest clear of the edge
      p.fillRect(2, 6, 2, 3, QColor(0, 0, 160));
      p.setPen(QPen(QColor(0, 0, 160), 1));
      for (int r = 2; r <= 8; r += 3) p.drawArc(4 - r, 7 - r, 2 * r, 2 * r, -45 * 16, 90 * 16);
      break;
    case GridTool::OpenChannel:  // a spike on its zero line
      p.setPen(QColor(128, 128, 128));
      p.drawLine(1, 9, 14, 9);
      p.setPen(QPen(QColor(0, 128, 0), 1));
      p.drawPolyline(QPolygon({QPoint(1, 9), QPoint(5, 9), QPoint(7, 2), QPoint(9, 13), QPoint(11, 9), QPoint(14, 9)}));
      break;
  }
  return picture;
}

}  // namespace grid
