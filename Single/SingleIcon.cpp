// Single's picture: spike waveforms of two units over a dark ground.

#include "Single/SingleResource.h"
#include "platform/ui/Icons.h"
#include "platform/ui/StringTable.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace {

QImage SinglePicture() {
  QImage image(32, 32, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(10, 10, 20));
  painter.drawRoundedRect(QRectF(1, 1, 30, 30), 4, 4);
  // Draws one spike from a baseline at 16. Since y grows downwards, it first dips by depth and
  // then rises by height: 11 and 6 give a trough at 27 and a peak at 10, both inside the dark
  // square.
  auto wave = [&](QColor colour, double depth, double height) {
    QPainterPath path;
    path.moveTo(3, 16);
    path.cubicTo(9, 16, 10, 16 + depth, 13, 16 + depth);
    path.cubicTo(16, 16 + depth, 17, 16 - height, 21, 16 - height);
    path.cubicTo(25, 16 - height, 26, 16, 29, 16);
    painter.setPen(QPen(colour, 1.8));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
  };
  wave(QColor(255, 255, 0), 11, 6);
  wave(QColor(0, 255, 255), 7, 9);
  return image;
}

}  // namespace

void RegisterSingleResources() {
  // The initialiser of a local static runs once, so repeated calls register nothing twice.
  // Registration waits for the first call, so it must come before the icon or the strings are
  // looked up.
  static const bool registered = [] {
    RegisterIcon(IDR_SINGLE, SinglePicture());
    RegisterStringTable({{IDS_ABOUTBOX, "&About Single.exe..."},
                         {IDS_VERTICAL_UNITS, "Vertical Units or Range"},
                         {IDS_HORIZONTAL_UNITS, "Horizontal Units"},
                         {IDS_UNIT_NUMBER, "Unit Number"},
                         {IDS_HOOP_NUMBER, "Hoop Number"}});
    return true;
  }();
  (void)registered;
}
