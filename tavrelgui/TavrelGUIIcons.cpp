// The program's pictures, drawn once: the program icon, play, pause, step and repeat.

#include "tavrelgui/TavrelGUIDlg.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace {

// Every picture is a square of this side; the coordinates below are written for 32 and do not
// scale with it.
constexpr int kSide = 32;
const QColor kInk(30, 60, 110);
const QColor kGo(30, 140, 60);

QImage Blank() {
  QImage image(kSide, kSide, QImage::Format_ARGB32);
  // A new QImage holds uninitialised pixels, so it is cleared before anything is drawn.
  image.fill(Qt::transparent);
  return image;
}

// Points right, its tip halfway down the height: Triangle(8, 5, 18, 22) has corners (8, 5), (26,
// 16) and (8, 27).
QPolygonF Triangle(qreal left, qreal top, qreal width, qreal height) {
  return QPolygonF({QPointF(left, top), QPointF(left + width, top + height / 2), QPointF(left, top + height)});
}

template <typename Draw>
QImage Picture(Draw draw) {
  QImage image = Blank();
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  // Shapes are filled without an outline unless draw sets a pen itself, as RepeatPicture does for
  // its arc.
  painter.setPen(Qt::NoPen);
  draw(painter);
  return image;
}

QImage ProgramPicture() {
  return Picture([](QPainter& p) {
    p.setBrush(kInk);
    p.drawRoundedRect(QRectF(1, 4, 30, 24), 4, 4);
    p.setBrush(Qt::white);
    // Five holes per row, at x = 4, 10, 16, 22 and 28.
    for (int x = 4; x < 30; x += 6) {  // the film's holes
      p.drawRect(QRectF(x, 6, 3, 3));
      p.drawRect(QRectF(x, 23, 3, 3));
    }
    p.drawPolygon(Triangle(12, 10.5, 10, 11));
  });
}

QImage PlayPicture() {
  return Picture([](QPainter& p) {
    p.setBrush(kGo);
    p.drawPolygon(Triangle(8, 5, 18, 22));
  });
}

QImage PausePicture() {
  return Picture([](QPainter& p) {
    p.setBrush(kInk);
    p.drawRect(QRectF(8, 6, 6, 20));
    p.drawRect(QRectF(18, 6, 6, 20));
  });
}

QImage StepPicture() {
  return Picture([](QPainter& p) {
    p.setBrush(kInk);
    p.drawPolygon(Triangle(6, 7, 14, 18));
    p.drawRect(QRectF(22, 7, 4, 18));
  });
}

QImage RepeatPicture() {
  return Picture([](QPainter& p) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kInk, 3, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arcs in sixteenths of a degree, counterclockwise from three o'clock: from 30
    // degrees through 300 more to 330, leaving a gap of 60 at the right.
    p.drawArc(QRectF(6, 7, 20, 18), 30 * 16, 300 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    p.drawPolygon(QPolygonF({QPointF(21, 3), QPointF(29, 10), QPointF(19, 13)}));
  });
}

}  // namespace

void RegisterTavrelIcons() {
  // A local static is initialised on the first call only, so later dialogs skip the drawing and
  // registering.
  static const bool registered = [] {
    RegisterIcon(IDR_MAINFRAME, ProgramPicture());
    RegisterIcon(IDI_PLAY, PlayPicture());
    RegisterIcon(IDI_PAUSE, PausePicture());
    RegisterIcon(IDI_STEP, StepPicture());
    RegisterIcon(IDI_REPEAT, RepeatPicture());
    return true;
  }();
  (void)registered;
}
