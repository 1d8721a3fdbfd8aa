/*
 * Carries out device-context drawing on a QImage, through a QPainter that begins only when a call
 * needs it; thin polylines, solid fills and scrolls can write the pixels directly. Selected pens,
 * brushes and fonts are held by pointer and applied when the painter begins, or at once if it
 * already runs. Along the way the context records what changed: nothing, a bounding rectangle or
 * anywhere, plus one scroll that came before other drawing. Paint and client contexts draw into
 * the window's kept image and pass that record to its surface when they are destroyed.
 */
#include "platform/ui/Gdi.h"
#include "platform/ui/PaintedTexts.h"

#include "platform/ui/Wnd.h"
#include "platform/ui/detail/Bridge.h"
#include "platform/ui/detail/ThinLines.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// A window that keeps its painted texts has a list under the property; the oldest go first.
constexpr int kPaintedTextsKept = 256;

// Recording is opt-in: without a valid property, as KeepPaintedTexts sets it, nothing is noted.
// Each entry holds the text, the rectangle it needs, the room it had and its font.
void NotePaintedText(const QWidget* widget, const QString& text, const QRect& need, const QRect& room,
                     const QFont& font) {
  if (!widget || text.isEmpty()) return;
  const QVariant kept = widget->property(kPaintedTextsProperty);
  if (!kept.isValid()) return;
  QVariantList texts = kept.toList();
  if (texts.size() >= kPaintedTextsKept) texts.removeFirst();
  texts.append(QVariant(QVariantList{text, need, room, font}));
  // The list is bookkeeping on the widget, so it is written even through a const pointer.
  const_cast<QWidget*>(widget)->setProperty(kPaintedTextsProperty, texts);
}

}  // namespace

namespace {

QColor Colour(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// Null for no window, and for a widget that is no PaintSurface; callers have to check.
platform::ui::detail::PaintSurface* SurfaceOf(CWnd* window) {
  return window ? dynamic_cast<platform::ui::detail::PaintSurface*>(window->GetWidget()) : nullptr;
}

// Gives a context something to draw on in every case. The scratch image is one per thread and
// shared by the contexts that fall back to it, so nothing may rely on its content.
QImage* ImageOrScratch(CWnd* window) {
  if (auto* surface = SurfaceOf(window)) {
    // A new size loses what the window kept: it paints itself anew.
    if (surface->FitImage() && surface->OwnSurface()) surface->Invalidate(true);
    return &surface->Image();
  }
  // A window that does not paint itself: drawing goes nowhere visible.
  static thread_local QImage scratch(1, 1, QImage::Format_RGB32);
  return &scratch;
}

QBrush QtBrush(const CBrush* brush) {
  if (!brush || brush->hollow) return QBrush(Qt::NoBrush);
  // HS_BDIAGONAL is the one hatch drawn as such; a brush with another hatch value fills solid.
  return QBrush(Colour(brush->color), brush->hatch == HS_BDIAGONAL ? Qt::BDiagPattern : Qt::SolidPattern);
}

}  // namespace

// ---- regions ----

CRgn::CRgn() = default;
CRgn::~CRgn() = default;

BOOL CRgn::CreatePolygonRgn(const CPoint* points, int count, int fillMode) {
  // A region that already has a shape refuses a new one until DeleteObject, and fewer than three
  // points enclose nothing.
  if (path_ || !points || count < 3) return FALSE;
  QPolygon polygon;
  for (int i = 0; i < count; ++i) polygon << QPoint(points[i].x, points[i].y);
  path_ = std::make_unique<QPainterPath>();
  path_->setFillRule(fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
  path_->addPolygon(polygon);
  path_->closeSubpath();
  return TRUE;
}

BOOL CRgn::CreateRectRgn(int left, int top, int right, int bottom) {
  if (path_) return FALSE;
  path_ = std::make_unique<QPainterPath>();
  // The right and bottom edges are outside: from 0 to 10 the region holds pixels 0 to 9.
  path_->addRect(QRectF(left, top, right - left, bottom - top));
  return TRUE;
}

int CRgn::CombineRgn(const CRgn* first, const CRgn* second, int mode) {
  // Intersection is the one mode carried out; other modes and regions without a shape give ERROR
  // and leave this region as it was.
  if (mode != RGN_AND || !first || !second || !first->path_ || !second->path_) return ERROR;
  // The result is complete before path_ is replaced, so this region may be one of the two sources.
  auto combined = std::make_unique<QPainterPath>(first->path_->intersected(*second->path_));
  path_ = std::move(combined);
  return COMPLEXREGION;
}

// Tests the pixel's centre, which keeps edges unambiguous: in a region from 0 to 10, pixel 9 is
// tested at 9.5 and is inside, pixel 10 at 10.5 and is outside.
BOOL CRgn::PtInRegion(int x, int y) const { return path_ && path_->contains(QPointF(x + 0.5, y + 0.5)); }

BOOL CRgn::DeleteObject() {
  if (!path_) return FALSE;
  path_.reset();
  return TRUE;
}

BOOL CFont::CreatePointFont(int tenths, const char* name, CDC*) {
  // A refused size leaves the font as it was; an accepted one first clears what an earlier
  // creation set. Sizes are tenths of a point, so 90 is 9 points.
  if (tenths <= 0) return FALSE;
  *this = CFont();
  pointTenths = tenths;
  face = name ? name : "";
  return TRUE;
}

BOOL CFont::CreateFont(int height, int, int, int, int fontWeight, BYTE fontItalic, BYTE, BYTE, BYTE charSet, BYTE,
                       BYTE, BYTE, BYTE pitchAndFamily, const char* fontFace) {
  LOGFONT font{height, fontWeight, fontItalic, charSet, pitchAndFamily, {}};
  // A longer face name is cut to the field, with its terminating zero kept.
  if (fontFace) std::snprintf(font.lfFaceName, sizeof font.lfFaceName, "%s", fontFace);
  return CreateFontIndirect(&font);
}

BOOL CFont::CreateFontIndirect(const LOGFONT* font) {
  if (!font) return FALSE;
  *this = CFont();
  // A height of 0 asks for the usual size.
  pixelHeight = font->lfHeight != 0 ? font->lfHeight : -12;
  weight = font->lfWeight;
  italic = font->lfItalic != 0;
  // The name may fill the array without a terminating zero, so its length is bounded by the array.
  face = CString(std::string(font->lfFaceName, strnlen(font->lfFaceName, sizeof font->lfFaceName)));
  return TRUE;
}

BOOL CFont::DeleteObject() {
  // Has to be asked before the reset, which makes the font uncreated.
  const bool created = IsCreated();
  *this = CFont();
  return created;
}

// Starts from `base` and replaces only what the font states; the italic setting is the exception
// and is taken over either way.
QFont FontOf(const CFont& font, const QFont& base) {
  QFont result = base;
  if (!font.face.IsEmpty()) result.setFamily(QString::fromUtf8(font.face.c_str()));
  // A point size goes before a pixel height. 90 tenths give 9 points, a height of -12 gives 12
  // pixels, and a cell height of 20 gives 20 * 4 / 5 = 16; with neither set the base size stays.
  if (font.pointTenths > 0) {
    result.setPointSizeF(font.pointTenths / 10.0);
  } else if (font.pixelHeight < 0) {
    result.setPixelSize(-font.pixelHeight);
  } else if (font.pixelHeight > 0) {
    // A cell height: the characters take the part above the internal leading.
    result.setPixelSize(std::max(1, font.pixelHeight * 4 / 5));
  }
  // Weights come down to two: FW_BOLD and above is bold, a smaller positive one normal. A weight
  // of 0 keeps that of the base font.
  if (font.weight > 0) result.setWeight(font.weight >= FW_BOLD ? QFont::Bold : QFont::Normal);
  result.setItalic(font.italic);
  return result;
}

CDC::CDC(QImage* target) : target_(target) {}

CDC::CDC(QImage* target, CWnd* window) : CDC(target) {
  if (window) fontWidget_ = window->GetWidget();
  // Makes the window's own font apply as soon as the painter begins, without a SelectObject. A
  // context made from an image alone keeps the painter's default font until a font is selected.
  fontChosen_ = true;
}

CDC::~CDC() {
  if (painter_) painter_->end();
}

// Drawing whose extent is not worked out counts as drawn anywhere.
QPainter& CDC::Painter() const {
  changed_ = Changed::Anywhere;
  return BegunPainter();
}

QPainter& CDC::PainterOver(const QRect& area) {
  NoteChanged(area);
  return BegunPainter();
}

void CDC::NoteChanged(const QRect& area) {
  // Once the change counts as anywhere, no rectangle can narrow it again.
  if (changed_ == Changed::Anywhere || area.isEmpty()) return;
  // QRect's right and bottom are the last pixels inside while CRect's lie one past them, hence the
  // + 1.
  const CRect added(area.left(), area.top(), area.right() + 1, area.bottom() + 1);
  if (changed_ == Changed::Nothing) {
    changedArea_ = added;
  } else {
    // One bounding box is kept, not a list: changes at (0, 0)-(10, 10) and (20, 20)-(30, 30)
    // become (0, 0)-(30, 30).
    changedArea_.left = std::min(changedArea_.left, added.left);
    changedArea_.top = std::min(changedArea_.top, added.top);
    changedArea_.right = std::max(changedArea_.right, added.right);
    changedArea_.bottom = std::max(changedArea_.bottom, added.bottom);
  }
  changed_ = Changed::Within;
}

// The painter begins only when something needs it: lines of a plain pen go without one.
QPainter& CDC::BegunPainter() const {
  if (!painter_) {
    painter_ = std::make_unique<QPainter>(target_);
    // What was selected before the painter existed reaches it here, since the Apply calls return
    // without effect while there is none.
    ApplyPen();
    ApplyBrush();
    if (fontChosen_) ApplyFont();
  }
  return *painter_;
}

void CDC::ApplyPen() const {
  if (!painter_) return;
  if (pen_->style == PS_NULL) {
    painter_->setPen(Qt::NoPen);
    return;
  }
  QPen pen(Colour(pen_->color));
  // A width of 0 is drawn as one pixel, as pens of that width are meant.
  pen.setWidth(std::max(1, pen_->width));
  pen.setStyle(pen_->style == PS_DASH ? Qt::DashLine : pen_->style == PS_DOT ? Qt::DotLine : Qt::SolidLine);
  painter_->setPen(pen);
}

void CDC::ApplyBrush() const {
  if (painter_) painter_->setBrush(QtBrush(brush_));
}

// The application's font unless the device context draws for a window.
const QFont& CDC::WindowFont() const {
  // The font is copied at first use, so a later change of the widget's font does not reach this
  // context.
  if (!windowFont_)
    windowFont_ = fontWidget_ ? std::make_unique<QFont>(fontWidget_->font()) : std::make_unique<QFont>();
  return *windowFont_;
}

void CDC::ApplyFont() const {
  if (painter_) painter_->setFont(font_ ? FontOf(*font_, WindowFont()) : WindowFont());
}

CPen* CDC::SelectObject(CPen* pen) {
  CPen* previous = pen_;
  // Null goes back to the default pen. The pen is not copied: it has to outlive its selection,
  // because later drawing reads it through pen_ again.
  pen_ = pen ? pen : &defaultPen_;
  ApplyPen();
  return previous;
}

CBrush* CDC::SelectObject(CBrush* brush) {
  CBrush* previous = brush_;
  brush_ = brush ? brush : &defaultBrush_;
  ApplyBrush();
  return previous;
}

CFont* CDC::SelectObject(CFont* font) {
  CFont* previous = font_;
  // A font that was never created counts as none, which means the window's font. The returned
  // previous font is null in that case, and selecting null brings that state back.
  font_ = font && font->IsCreated() ? font : nullptr;
  fontChosen_ = true;
  ApplyFont();
  return previous;
}

COLORREF CDC::SetTextColor(COLORREF color) { return std::exchange(textColor_, color); }
COLORREF CDC::SetBkColor(COLORREF color) { return std::exchange(backColor_, color); }
int CDC::SetBkMode(int mode) { return std::exchange(backMode_, mode); }
UINT CDC::SetTextAlign(UINT align) { return std::exchange(textAlign_, align); }

CPoint CDC::MoveTo(int x, int y) { return std::exchange(position_, CPoint(x, y)); }

namespace {

// What lines through the points (and `more`) may touch, with room for the pen's width and
// its square caps.
QRect LinesBounds(const CPoint* points, int count, CPoint more, int penWidth) {
  // Starting from `more` gives valid bounds even for a count of 0.
  int left = more.x, right = more.x, top = more.y, bottom = more.y;
  for (int i = 0; i < count; ++i) {
    left = std::min(left, int(points[i].x));
    right = std::max(right, int(points[i].x));
    top = std::min(top, int(points[i].y));
    bottom = std::max(bottom, int(points[i].y));
  }
  // A pen 3 wide gets a margin of 4 on each side.
  const int margin = std::max(1, penWidth) + 1;
  return QRect(QPoint(left, top), QPoint(right, bottom)).adjusted(-margin, -margin, margin, margin);
}

// Lines leave out their last point, as the programs' drawing expects.
QLineF WithoutLastPoint(CPoint from, CPoint to) {
  const QPointF start(from.x, from.y);
  const QLineF line(start, QPointF(to.x, to.y));
  // From (0, 0) to (10, 0) the length is 10, so the line ends at 0.9 of the way, at (9, 0). A line
  // of length 1 shrinks to its start point, and the inner max keeps shorter ones from going
  // backwards.
  return QLineF(start, line.pointAt(1.0 - 1.0 / std::max(1.0, line.length())));
}

}  // namespace

BOOL CDC::LineTo(int x, int y) {
  // A line to the current position draws nothing, but the call still succeeds.
  if (position_ != CPoint(x, y))
    PainterOver(LinesBounds(&position_, 1, CPoint(x, y), pen_->width))
        .drawLine(WithoutLastPoint(position_, CPoint(x, y)));
  position_ = CPoint(x, y);
  return TRUE;
}

// The same segments as one LineTo each, handed to the painter in one call: a waveform of
// many points costs one painter call instead of one per segment.
BOOL CDC::Polyline(const CPoint* points, int count) {
  if (count < 2) return FALSE;
  const DWORD counts[] = {DWORD(count)};
  PolyPolyline(points, counts, 1);
  // PolyPolyline leaves the current position alone, so it is set here for a LineTo that follows.
  position_ = points[count - 1];
  return TRUE;
}

// A plain one-pixel pen on a plain painter: the lines go straight into the image.
bool CDC::DrawsThinLinesItself() const {
  if (pen_->style != PS_SOLID || pen_->width > 1) return false;
  return !painter_ || PlainPainter();
}

bool CDC::PlainPainter() const {
  // Each of these settings would make the painter's pixels differ from those written directly.
  // Callers check that painter_ exists before asking.
  constexpr auto kHints = QPainter::Antialiasing | QPainter::Qt4CompatiblePainting;
  return !painter_->hasClipping() && !(painter_->renderHints() & kHints) && painter_->worldTransform().isIdentity() &&
         painter_->compositionMode() == QPainter::CompositionMode_SourceOver && painter_->opacity() == 1.0;
}

// Opaque 32-bit pixels under a plain painter (or none yet): a fill of one colour is written
// straight into the image, the same pixels with no painter begun. A painter that began on
// a buffer now shared keeps it, so the painter draws then.
bool CDC::WritesPixelsItself() const {
  // Both formats hold 32 bits per pixel, and an opaque colour has the same bits in either, which
  // lets FillPixels write one value for both.
  const QImage::Format format = target_->format();
  if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied) return false;
  return !painter_ || (target_->isDetached() && PlainPainter());
}

void CDC::FillPixels(const QRect& area, QRgb colour) {
  // Cutting to the image keeps the writes inside its rows; an area wholly outside leaves an empty
  // rectangle and the loop does not run.
  const QRect inside = area & target_->rect();
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    std::fill_n(reinterpret_cast<QRgb*>(target_->scanLine(y)) + inside.left(), inside.width(), colour);
}

BOOL CDC::PolyPolyline(const CPoint* points, const DWORD* counts, int polylines) {
  CRect reach;
  // When the direct way is not open or DrawThinPolylines returns false, the painter draws the
  // lines below.
  if (DrawsThinLinesItself() &&
      platform::ui::detail::DrawThinPolylines(*target_, Colour(pen_->color).rgb(), points, counts, polylines, reach)) {
    NoteChanged(QRect(reach.left, reach.top, reach.Width(), reach.Height()));
    return TRUE;
  }
  // Kept per thread so that its memory is reused from call to call; it has to be cleared first.
  static thread_local std::vector<QLineF> segments;
  segments.clear();
  const CPoint* point = points;
  for (int line = 0; line < polylines; ++line) {
    const int count = int(counts[line]);
    // The polylines lie one after another in `points`: counts of 3 and 2 use points 0 to 2 and 3
    // to 4, with no segment from point 2 to point 3.
    for (int i = 1; i < count; ++i)
      if (point[i - 1] != point[i]) segments.push_back(WithoutLastPoint(point[i - 1], point[i]));
    point += count;
  }
  // Returning here also keeps points[0] from being read when there are no polylines.
  if (segments.empty()) return TRUE;
  const QRect bounds = LinesBounds(points, int(point - points), points[0], pen_->width);
  PainterOver(bounds).drawLines(segments.data(), int(segments.size()));
  return TRUE;
}

BOOL CDC::Rectangle(int left, int top, int right, int bottom) {
  // The outline reaches one pixel past a QRect's size, so one is taken off: from 0 to 10 the frame
  // covers pixels 0 to 9.
  Painter().drawRect(QRect(left, top, right - left - 1, bottom - top - 1));
  return TRUE;
}

BOOL CDC::Ellipse(int left, int top, int right, int bottom) {
  Painter().drawEllipse(QRect(left, top, right - left - 1, bottom - top - 1));
  return TRUE;
}

BOOL CDC::Polygon(const CPoint* points, int count) {
  if (!points || count < 2) return FALSE;
  QPolygon polygon;
  for (int i = 0; i < count; ++i) polygon << QPoint(points[i].x, points[i].y);
  Painter().drawPolygon(polygon);
  return TRUE;
}

BOOL CDC::RoundRect(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight) {
  const QRectF box(left, top, right - left - 1, bottom - top - 1);
  // The ellipse sizes are whole diameters and are halved to the radii Qt takes; without a positive
  // size in both directions the corners are square.
  if (ellipseWidth <= 0 || ellipseHeight <= 0)
    Painter().drawRect(box);
  else
    Painter().drawRoundedRect(box, ellipseWidth / 2.0, ellipseHeight / 2.0);
  return TRUE;
}

BOOL CDC::PatBlt(int x, int y, int width, int height, DWORD) {
  // The raster operation has no influence; a hollow brush leaves the pixels alone.
  FillRect(CRect(x, y, x + width, y + height), brush_);
  return TRUE;
}

BOOL CDC::DrawImage(int x, int y, const QImage& image) {
  PainterOver(QRect(QPoint(x, y), image.size())).drawImage(x, y, image);
  return TRUE;
}

void CDC::FillSolidRect(const CRect& rect, COLORREF color) {
  const QRect area(rect.left, rect.top, rect.Width(), rect.Height());
  if (area.isValid() && WritesPixelsItself()) {
    NoteChanged(area);
    FillPixels(area, Colour(color).rgb());
  } else {
    PainterOver(area).fillRect(area, Colour(color));
  }
  // The fill colour stays as the background colour, so opaque text drawn afterwards gets it behind
  // its characters.
  backColor_ = color;
}

BOOL CDC::FillRgn(const CRgn* region, const CBrush* brush) {
  if (!region || !region->path_ || !brush) return FALSE;
  // Fills without an outline. The extent is not worked out, so the change counts as anywhere.
  Painter().fillPath(*region->path_, QtBrush(brush));
  return TRUE;
}

void CDC::FillRect(const CRect& rect, const CBrush* brush) {
  if (brush && !brush->hollow) {
    const QRect area(rect.left, rect.top, rect.Width(), rect.Height());
    PainterOver(area).fillRect(area, Colour(brush->color));
  }
}

COLORREF CDC::SetPixel(int x, int y, COLORREF color) {
  // A point outside the image is reported as -1 and changes nothing.
  if (!target_->valid(x, y)) return COLORREF(-1);
  if (WritesPixelsItself()) {
    NoteChanged(QRect(x, y, 1, 1));
    FillPixels(QRect(x, y, 1, 1), Colour(color).rgb());
    return color;
  }
  QPainter& painter = PainterOver(QRect(x, y, 1, 1));
  // The pixel's colour goes in as a pen for this one point; restoring brings back the selected
  // pen.
  painter.save();
  painter.setPen(Colour(color));
  painter.drawPoint(x, y);
  painter.restore();
  return color;
}

COLORREF CDC::GetPixel(int x, int y) const {
  if (!target_->valid(x, y)) return COLORREF(-1);
  const QRgb pixel = target_->pixel(x, y);
  return RGB(qRed(pixel), qGreen(pixel), qBlue(pixel));
}

BOOL CDC::TextOut(int x, int y, const CString& text) {
  const QString q = QString::fromUtf8(text.c_str());
  const QFontMetrics metrics = Painter().fontMetrics();
  const int width = metrics.horizontalAdvance(q);
  // The bits of TA_CENTER include those of TA_RIGHT, and TA_BASELINE those of TA_BOTTOM, so each
  // serves as the mask and the result is compared as a whole.
  const UINT across = textAlign_ & TA_CENTER;
  const UINT down = textAlign_ & TA_BASELINE;
  // For x = 100 and a text 41 wide, centred text starts at 100 - 20 = 80 and right-aligned text at
  // 59.
  const int left = across == TA_CENTER ? x - width / 2 : across == TA_RIGHT ? x - width : x;
  const int top = down == TA_BASELINE ? y - metrics.ascent() : down == TA_BOTTOM ? y - metrics.height() : y;
  const QRect box(left, top, width, metrics.height());
  QPainter& painter = Painter();
  // The background goes in before the characters and covers exactly the measured box.
  if (backMode_ == OPAQUE) painter.fillRect(box, Colour(backColor_));
  painter.save();
  painter.setPen(Colour(textColor_));
  painter.drawText(box, Qt::AlignLeft | Qt::AlignTop, q);
  painter.restore();
  NotePaintedText(fontWidget_, q, box, target_->rect(), painter.font());
  return TRUE;
}

int CDC::DrawText(const CString& text, CRect* rect, UINT format) {
  if (!rect) return 0;
  const QString q = QString::fromUtf8(text.c_str());
  // Measures instead of drawing: the rectangle keeps its left and top and takes the size of the
  // text. A single line ignores the given width; other text wraps at it, with at least 1 to wrap
  // in.
  if (format & DT_CALCRECT) {
    const QFontMetrics metrics = Painter().fontMetrics();
    const QRect used = (format & DT_SINGLELINE) ? QRect(0, 0, metrics.horizontalAdvance(q), metrics.height())
                                                : metrics.boundingRect(QRect(0, 0, std::max(1, int(rect->Width())), 0),
                                                                       Qt::TextWordWrap, q);
    rect->right = rect->left + used.width();
    rect->bottom = rect->top + used.height();
    return used.height();
  }
  // When flags conflict, centring goes before right or bottom alignment.
  int flags = (format & DT_CENTER) ? Qt::AlignHCenter : (format & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
  flags |= (format & DT_VCENTER) ? Qt::AlignVCenter : (format & DT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop;
  if (format & DT_NOCLIP) flags |= Qt::TextDontClip;
  const QRect box(rect->left, rect->top, rect->Width(), rect->Height());
  QPainter& painter = Painter();
  painter.save();
  painter.setPen(Colour(textColor_));
  QRect used;
  // `used` receives the rectangle the text really took, which is both what gets noted and the
  // height returned.
  painter.drawText(box, flags, q, &used);
  painter.restore();
  NotePaintedText(fontWidget_, q, used, (format & DT_NOCLIP) ? target_->rect() : box & target_->rect(), painter.font());
  return used.height();
}

CSize CDC::GetTextExtent(const CString& text) const {
  // Measuring goes through Painter() so that the selected font counts; it therefore begins the
  // painter and marks the change as anywhere.
  const QFontMetrics metrics = Painter().fontMetrics();
  return CSize(metrics.horizontalAdvance(QString::fromUtf8(text.c_str())), metrics.height());
}

BOOL CDC::GetTextMetrics(TEXTMETRIC* metrics) const {
  if (!metrics) return FALSE;
  const QFontMetrics font = Painter().fontMetrics();
  *metrics = {font.height(), font.ascent(), font.descent(), font.averageCharWidth(), font.maxWidth()};
  return TRUE;
}

// A strip chart scrolls its whole picture for every column it adds: the rows move within
// the image, with no copy of the picture and no painter. Only formats that a painter's
// source copy leaves bit for bit take this way.
bool CDC::MovePixelsInPlace(const QRect& to, int dx, int dy) {
  // `to` and its source have to lie inside the image, as the memory moves are unchecked; ScrollDC
  // cuts both before it calls.
  const QImage::Format format = target_->format();
  if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied) return false;
  // The painter would keep drawing into the buffer it began on: it begins anew when needed.
  if (painter_) {
    painter_->end();
    painter_.reset();
  }
  // bits() gives the image a buffer of its own if it was shared, so the pointer is taken only
  // after the painter has let go.
  uchar* bits = target_->bits();
  const qsizetype stride = target_->bytesPerLine();
  constexpr int kPixelBytes = 4;
  const size_t rowBytes = size_t(to.width()) * kPixelBytes;
  const auto moveRow = [&](int y) {
    // In a sideways scroll source and target overlap within the same row, which memmove allows.
    // Between rows the order below matters: for dy = 1, row 9 takes row 8 before row 8 takes row
    // 7.
    std::memmove(bits + y * stride + to.left() * kPixelBytes, bits + (y - dy) * stride + (to.left() - dx) * kPixelBytes,
                 rowBytes);
  };
  // Each source row is read before a move overwrites it.
  if (dy > 0)
    for (int y = to.bottom(); y >= to.top(); --y) moveRow(y);
  else
    for (int y = to.top(); y <= to.bottom(); ++y) moveRow(y);
  return true;
}

BOOL CDC::ScrollDC(int dx, int dy, const CRect* scroll, const CRect* clip, const void*, CRect* update) {
  const QRect whole = target_->rect();
  const QRect from = scroll ? QRect(scroll->left, scroll->top, scroll->Width(), scroll->Height()) & whole : whole;
  const QRect bounds = clip ? QRect(clip->left, clip->top, clip->Width(), clip->Height()) & whole : whole;
  // Cutting the target to the bounds also limits the source, since each target pixel comes from
  // exactly (dx, dy) before it.
  const QRect to = from.translated(dx, dy) & bounds;
  // Has to come before the pixels move: the painter's way below notes a change of its own, after
  // which the scroll could no longer be kept as the first move.
  if (!to.isEmpty()) NoteScroll(from, to, dx, dy);
  if (!to.isEmpty() && !MovePixelsInPlace(to, dx, dy)) {
    // A copy is taken because source and target can overlap in the same image.
    const QImage moved = target_->copy(to.translated(-dx, -dy));
    QPainter& painter = PainterOver(to);
    painter.save();
    // Replaces the target pixels, alpha included, rather than blending over them.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(to.topLeft(), moved);
    painter.restore();
  }
  if (update) {
    // The part of the scrolled area that nothing moved into (one strip for a move along
    // one axis, as the programs scroll).
    QRect uncovered = from & bounds;
    // With columns 0 to 99 and dx = -1, the left becomes max(0, 99 + 1 - 1) = 99, so only the last
    // column is reported. A move wider than the area reports all of it.
    if (dx < 0) uncovered.setLeft(std::max(uncovered.left(), uncovered.right() + 1 + dx));
    else if (dx > 0) uncovered.setRight(std::min(uncovered.right(), uncovered.left() + dx - 1));
    if (dy < 0) uncovered.setTop(std::max(uncovered.top(), uncovered.bottom() + 1 + dy));
    else if (dy > 0) uncovered.setBottom(std::min(uncovered.bottom(), uncovered.top() + dy - 1));
    *update = uncovered.isValid() ? CRect(uncovered.left(), uncovered.top(), uncovered.right() + 1, uncovered.bottom() + 1)
                                  : CRect();
  }
  return TRUE;
}

// A scroll within its own area, before anything else was drawn, is kept as a move: the
// window can move what it shows the same way and show anew only what nothing moved into.
void CDC::NoteScroll(const QRect& from, const QRect& to, int dx, int dy) {
  // The comparison fails when a clip cut the target or let it reach outside the scrolled area.
  // Such a scroll, like a second one, is noted as an ordinary change of `to`.
  if (changed_ == Changed::Nothing && !firstMove_.made && to == (from.translated(dx, dy) & from))
    firstMove_ = {true, CRect(from.left(), from.top(), from.right() + 1, from.bottom() + 1), dx, dy};
  else
    NoteChanged(to);
}

QRect CDC::ChangedArea() const {
  // An empty result stands for no change as well as for a change anywhere; changed_ tells the two
  // apart.
  if (changed_ != Changed::Within) return QRect();
  return QRect(changedArea_.left, changedArea_.top, changedArea_.Width(), changedArea_.Height());
}

CRect CDC::DrawnArea() const {
  // A kept move shifts pixels that changedArea_ does not cover, so the whole image counts as
  // drawn.
  if (changed_ == Changed::Anywhere || firstMove_.made) return CRect(0, 0, target_->width(), target_->height());
  return changed_ == Changed::Within ? changedArea_ : CRect(0, 0, 0, 0);
}

void KeepPaintedTexts(CWnd& window) {
  // An empty list is still a valid property value, and that validity is what switches the
  // recording on.
  if (QWidget* widget = window.GetWidget()) widget->setProperty(kPaintedTextsProperty, QVariantList());
}

CPaintDC::CPaintDC(CWnd* window) : CDC(ImageOrScratch(window), window), window_(window) {
  QWidget* widget = window ? window->GetWidget() : nullptr;
  // Each paint starts the list anew, so texts of the paint before do not pile up; a window that
  // keeps no list does not get one here.
  if (widget && widget->property(kPaintedTextsProperty).isValid())
    widget->setProperty(kPaintedTextsProperty, QVariantList());
}

CPaintDC::~CPaintDC() {
  // Drawn outside a paint, it shows with the window's next change or paint.
  auto* surface = SurfaceOf(window_);
  if (surface && surface->OwnSurface()) surface->NoteChanged(DrawnArea());
}

CClientDC::CClientDC(CWnd* window) : CDC(ImageOrScratch(window), window), window_(window) {}

// Hands a kept move to the surface first, so that what is shown can be shifted instead of drawn
// again.
CClientDC::~CClientDC() {
  // What was drawn shows now; a window that paints itself shows it at its next paint.
  auto* surface = SurfaceOf(window_);
  if (!surface || !surface->OwnSurface()) return;
  if (firstMove_.made) {
    const CRect& area = firstMove_.area;
    // If the surface takes the move, only drawing that came after it still has to be shown. If it
    // refuses, the code below notes the whole image as changed.
    if (surface->MoveShown(QRect(area.left, area.top, area.Width(), area.Height()), firstMove_.dx, firstMove_.dy)) {
      if (changed_ != Changed::Nothing) surface->ShowChanges(ChangedArea());
      return;
    }
  }
  surface->NoteChanged(DrawnArea());
  // After a refused move ChangedArea() would leave out the moved pixels, so an empty rectangle is
  // passed instead.
  surface->ShowChanges(firstMove_.made ? QRect() : ChangedArea());
}
