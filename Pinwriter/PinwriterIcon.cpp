// The digital-output program's picture: four output pins, two of them lit.

#include "Pinwriter/DlgPinwriter.h"

#include <QImage>
#include <QPainter>

namespace {

QImage PinwriterPicture() {
  QImage image(32, 32, QImage::Format_ARGB32);
  // A new QImage starts with undefined pixels, so it is cleared before painting.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(40, 50, 70));
  painter.drawRoundedRect(QRectF(1, 6, 30, 20), 3, 3);
  const bool lit[] = {true, false, true, false};
  for (int i = 0; i < 4; ++i) {
    painter.setBrush(lit[i] ? QColor(250, 200, 40) : QColor(110, 110, 120));
    // The pins start at 3.5, 10.5, 17.5 and 24.5; the last ends at 29.5, inside the plate's right
    // edge at 31.
    painter.drawEllipse(QRectF(3.5 + i * 7, 12.5, 5, 7));
  }
  return image;
}

}  // namespace

void RegisterPinwriterIcon() {
  // A function's static is initialised once, so later dialogs do not register the picture again.
  static const bool registered = [] {
    RegisterIcon(IDR_MAINFRAME, PinwriterPicture());
    return true;
  }();
  (void)registered;
}
