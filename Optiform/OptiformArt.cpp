/*
 * Draws the library's icons and tool bar pictures with QPainter. LibraryIcon looks an id up among
 * the registered icons first and, when it is not there, has MakeIcon draw it and registers the
 * result; ChannelToolbarPicture draws its picture anew on each call. Both build on small helpers
 * that paint over what is already there, so the order of their calls decides what lies on top.
 */
#include "Optiform/OptiformArt.h"

#include "Optiform/OptiformResource.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace optiform {

// Indexed by the load level, so the order has to follow levels 0 to 3.
const QRgb kLoadColours[4] = {qRgb(0, 170, 0), qRgb(230, 200, 0), qRgb(255, 128, 0), qRgb(220, 0, 0)};

namespace {

const QColor kSpikeColour(0, 0, 0);
const QColor kWaveColour(0, 80, 220);
const QColor kOffColour(185, 185, 185);
const QColor kNTrodeColour(150, 0, 170);

QImage Blank(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32);
  // A new QImage has undefined pixels, so it is cleared before anything is painted.
  image.fill(Qt::transparent);
  return image;
}

// Spans x from 1 to 11 and y from 1 to 9, which leaves the lower part of an icon to the wave; dx
// shifts the whole shape to the right.
void Spike(QPainter& p, const QColor& colour, double dx = 0) {
  p.setPen(QPen(colour, 1.4));
  const QPointF points[] = {{1 + dx, 6}, {4 + dx, 6}, {5.5 + dx, 1}, {7 + dx, 9}, {8.5 + dx, 6}, {11 + dx, 6}};
  p.drawPolyline(points, 6);
}

// Sets the pen but not the brush. drawPath would fill the curve with a brush left by another
// helper, so the wave is drawn while the painter still has none.
void Wave(QPainter& p, const QColor& colour, double middle, double height) {
  p.setPen(QPen(colour, 1.4));
  QPainterPath path;
  for (int x = 1; x <= 14; ++x) {
    // One period takes 9 pixels, so the 13 steps show nearly one and a half. The sine is
    // subtracted because y grows downwards: the curve starts at the middle and rises first.
    const double y = middle - height * std::sin((x - 1) * 3.14159265 / 4.5);
    if (x == 1)
      path.moveTo(x, y);
    else
      path.lineTo(x, y);
  }
  p.drawPath(path);
}

// Meant to go over a finished picture, so it is called last.
void Strike(QPainter& p, int width, int height) {
  p.setPen(QPen(QColor(210, 0, 0), 2));
  p.drawLine(QPointF(1, height - 1), QPointF(width - 1, 1));
}

QImage ChannelIcon(bool spikes, bool continuous, bool ntrode) {
  QImage image = Blank(16, 16);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // A kind that is off is drawn in grey rather than left out, so the icon keeps the same shape in
  // each state.
  Spike(p, spikes ? kSpikeColour : kOffColour);
  Wave(p, continuous ? kWaveColour : kOffColour, 12, 2.5);
  // Painted last, so that neither curve covers the corner mark.
  if (ntrode) p.fillRect(QRect(11, 0, 5, 5), kNTrodeColour);
  return image;
}

QImage Electrode(const QColor& colour) {
  QImage image = Blank(16, 16);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(colour, 2));
  p.drawLine(QPointF(8, 1), QPointF(8, 11));
  p.setBrush(colour);
  const QPointF tip[] = {{5, 11}, {11, 11}, {8, 15}};
  p.drawPolygon(tip, 3);
  return image;
}

// A disc in the level's colour: the level shows at a glance and in the middle pixel.
QImage LoadLevelIcon(int level) {
  QImage image = Blank(16, 16);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(60, 60, 60), 1));
  p.setBrush(QColor(kLoadColours[level]));
  p.drawEllipse(QRectF(1, 1, 14, 14));
  return image;
}

// The channel icons cover the eight combinations of the three ChannelIcon flags. An unknown id
// gives a null image, which LibraryIcon turns into a null handle without registering anything.
QImage MakeIcon(UINT id) {
  switch (id) {
    case IDI_CHANNEL:
      return Electrode(QColor(0, 120, 0));
    case IDI_DIMMED_CHANNEL:
      return Electrode(kOffColour);
    case IDI_SPIKES_CONTINUOUS:
      return ChannelIcon(true, true, false);
    case IDI_NTRODE_SPIKES_CONTINUOUS:
      return ChannelIcon(true, true, true);
    case IDI_SPIKES:
      return ChannelIcon(true, false, false);
    case IDI_NTRODE_SPIKES:
      return ChannelIcon(true, false, true);
    case IDI_CONTINUOUS:
      return ChannelIcon(false, true, false);
    case IDI_NTRODE_CONTINUOUS:
      return ChannelIcon(false, true, true);
    case IDI_NOTHING:
      return ChannelIcon(false, false, false);
    case IDI_NTRODE_NOTHING:
      return ChannelIcon(false, false, true);
    case IDI_LOAD_LOW:
      return LoadLevelIcon(0);
    case IDI_LOAD_MEDIUM:
      return LoadLevelIcon(1);
    case IDI_LOAD_HIGH:
      return LoadLevelIcon(2);
    case IDI_LOAD_CRITICAL:
      return LoadLevelIcon(3);
    default:
      return QImage();
  }
}

// The two shapes mirror each other about x = 8, the middle of a picture 16 wide.
void Arrow(QPainter& p, bool right) {
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 140));
  const QPointF pointsRight[] = {{4, 2}, {12, 7.5}, {4, 13}};
  const QPointF pointsLeft[] = {{12, 2}, {4, 7.5}, {12, 13}};
  p.drawPolygon(right ? pointsRight : pointsLeft, 3);
}

void Dots(QPainter& p, std::initializer_list<std::pair<QPointF, QColor>> dots) {
  p.setPen(Qt::NoPen);
  for (const auto& [at, colour] : dots) {
    p.setBrush(colour);
    // The point is the centre and 2.2 the radius, so a dot is 4.4 pixels across; without a pen no
    // outline widens it.
    p.drawEllipse(at, 2.2, 2.2);
  }
}

void Panel(QPainter& p) {
  p.setPen(QPen(QColor(60, 60, 60), 1));
  p.setBrush(Qt::white);
  // The half-pixel corner puts the one-pixel outline on whole pixels, so smoothing does not blur
  // it.
  p.drawRect(QRectF(1.5, 1.5, 12, 11));
  p.fillRect(QRectF(2, 2, 11, 3), QColor(0, 80, 160));
  p.drawLine(QPointF(4, 8), QPointF(11, 8));
  p.drawLine(QPointF(4, 10.5), QPointF(9, 10.5));
}

void Classes(QPainter& p) {
  Dots(p, {{{4, 4}, QColor(210, 0, 0)}, {{11, 6}, QColor(0, 160, 0)}, {{6, 11}, QColor(0, 80, 220)}});
}

}  // namespace

HICON LibraryIcon(UINT id) {
  // Lookup and registration have to add the same base, or a registered picture would not be found
  // again. It also sets these icons apart from icons kept under the plain ids.
  constexpr UINT kLibraryIcons = 0x4F500000;
  if (HICON icon = ::LoadIcon(kLibraryIcons + id)) return icon;
  const QImage picture = MakeIcon(id);
  return picture.isNull() ? nullptr : RegisterIcon(kLibraryIcons + id, picture);
}

// Pictures 11 to 13 are 7 to 9 with a strike across. Any number outside 1 to 13 gives a fully
// transparent picture of the usual size, not a null one.
QImage ChannelToolbarPicture(int image) {
  QImage picture = Blank(16, 15);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  switch (image) {
    case 1:
      Arrow(p, false);
      break;
    case 2:
      Arrow(p, true);
      break;
    case 3:
      Dots(p, {{{4, 4}, kNTrodeColour}, {{11, 4}, kNTrodeColour}, {{4, 11}, kNTrodeColour}, {{11, 11}, kNTrodeColour}});
      break;
    case 4:
      Dots(p, {{{4, 7.5}, kNTrodeColour}});
      p.setPen(QPen(QColor(60, 60, 60), 1.5));
      p.drawLine(QPointF(8, 4), QPointF(15, 4));
      p.drawLine(QPointF(8, 7.5), QPointF(15, 7.5));
      p.drawLine(QPointF(8, 11), QPointF(15, 11));
      break;
    case 5:
      // The farthest copy comes first, so the black spike in front ends up on top of the grey
      // ones.
      Spike(p, kOffColour, 3);
      Spike(p, QColor(120, 120, 120), 1.5);
      Spike(p, kSpikeColour);
      break;
    case 6:
      p.setPen(QPen(QColor(60, 60, 60), 1));
      p.setBrush(QColor(255, 240, 140));
      p.drawRoundedRect(QRectF(1.5, 1.5, 13, 8), 2, 2);
      p.drawLine(QPointF(4, 9.5), QPointF(3, 13.5));
      break;
    case 7:
      Wave(p, kWaveColour, 7.5, 5);
      break;
    case 8:
      Classes(p);
      break;
    case 9:
      Panel(p);
      break;
    case 10:
      p.setPen(QPen(QColor(150, 0, 0), 1.5));
      p.drawLine(QPointF(8, 6), QPointF(8, 14));
      p.setBrush(Qt::NoBrush);
      // Qt counts angles in sixteenths of a degree, anticlockwise from the right. This arc runs
      // from 30 to 150 degrees and the next from 40 to 140, both centred on the top of the mast at
      // (8, 6).
      p.drawArc(QRectF(4, 2, 8, 8), 30 * 16, 120 * 16);
      p.drawArc(QRectF(1, -1, 14, 14), 40 * 16, 100 * 16);
      break;
    case 11:
      Wave(p, kWaveColour, 7.5, 5);
      Strike(p, 16, 15);
      break;
    case 12:
      Classes(p);
      Strike(p, 16, 15);
      break;
    case 13:
      Panel(p);
      Strike(p, 16, 15);
      break;
    default:
      break;
  }
  return picture;
}

}  // namespace optiform
