#pragma once
// Drawing in the shape the programs describe it (device contexts, pens, brushes), done
// with QPainter. A window that paints itself keeps the image it painted, so what it
// shows can be read back pixel by pixel.

#include "platform/ui/String.h"
#include "platform/ui/Types.h"

#include <memory>

class CDC;
class CWnd;
class QFont;
class QImage;
class QPainter;
class QPainterPath;
class QRect;
class QWidget;

constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_NULL = 5;
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_BOTTOM = 0x0008;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_NOCLIP = 0x0100;
// Measures instead of drawing: the rectangle's right and bottom become the text's.
constexpr UINT DT_CALCRECT = 0x0400;
constexpr UINT DT_NOPREFIX = 0x0800;
// Where TextOut's point lies on the text (SetTextAlign).
constexpr UINT TA_LEFT = 0;
constexpr UINT TA_TOP = 0;
constexpr UINT TA_RIGHT = 2;
constexpr UINT TA_CENTER = 6;
constexpr UINT TA_BOTTOM = 8;
constexpr UINT TA_BASELINE = 24;
// PatBlt: fill with the selected brush.
constexpr DWORD PATCOPY = 0x00F00021;
// Hatch brushes: lines from lower left to upper right.
constexpr int HS_BDIAGONAL = 3;
// Regions: polygon fill rules and how two regions combine.
constexpr int ALTERNATE = 1;
constexpr int WINDING = 2;
constexpr int RGN_AND = 1;
constexpr int ERROR = 0;
constexpr int COMPLEXREGION = 3;

// The measures of the device context's font.
struct TEXTMETRIC {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
};

class CPen {
 public:
  CPen() = default;
  CPen(int style, int width, COLORREF color) : style(style), width(width), color(color) {}
  BOOL CreatePen(int s, int w, COLORREF c) {
    style = s;
    width = w;
    color = c;
    return TRUE;
  }
  int style = PS_SOLID;
  int width = 1;
  COLORREF color = RGB(0, 0, 0);
};

class CBrush {
 public:
  CBrush() = default;
  explicit CBrush(COLORREF color) : color(color), hollow(false) {}
  BOOL CreateSolidBrush(COLORREF c) {
    color = c;
    hollow = false;
    return TRUE;
  }
  BOOL CreateHatchBrush(int style, COLORREF c) {
    hatch = style;
    color = c;
    hollow = false;
    return TRUE;
  }
  COLORREF color = RGB(255, 255, 255);
  bool hollow = true;
  int hatch = -1;  // HS_*, or -1 for a solid brush
};

// An area of a device context: polygons filled by a rule, rectangles, their
// intersections. An empty object (no area made yet) is not a region.
class CRgn {
 public:
  CRgn();
  ~CRgn();
  CRgn(const CRgn&) = delete;
  CRgn& operator=(const CRgn&) = delete;

  BOOL CreatePolygonRgn(const CPoint* points, int count, int fillMode);
  BOOL CreateRectRgn(int left, int top, int right, int bottom);
  // This region becomes a combination of two made regions (RGN_AND: their intersection).
  int CombineRgn(const CRgn* first, const CRgn* second, int mode);
  BOOL PtInRegion(int x, int y) const;
  BOOL DeleteObject();
  bool IsMade() const { return path_ != nullptr; }

 private:
  friend class CDC;
  std::unique_ptr<QPainterPath> path_;
};

constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;
constexpr BYTE FF_SWISS = 0x20;

// A font's description: height in pixels (negative: of the characters, positive: of the
// whole cell), weight (0 normal), italic flag, character set, pitch and family, face.
struct LOGFONT {
  LONG lfHeight;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfCharSet;
  BYTE lfPitchAndFamily;
  char lfFaceName[32];
};

// A font by face name and size, in tenths of a point or in pixels. A face the machine
// does not have falls back to the default one.
class CFont {
 public:
  BOOL CreatePointFont(int pointTenths, const char* face, CDC* dc = nullptr);
  // The parameters the programs pass as zeros (width, angles, underline, ...) play no part.
  BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                  BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                  BYTE pitchAndFamily, const char* face);
  BOOL CreateFontIndirect(const LOGFONT* font);
  BOOL DeleteObject();
  // Whether the font was made (and not deleted).
  bool IsCreated() const { return pointTenths > 0 || pixelHeight != 0; }
  CString face;
  int pointTenths = 0;
  int pixelHeight = 0;  // LOGFONT's rule; used when pointTenths is 0
  int weight = 0;
  bool italic = false;
};

// A device context drawing into an image.
class CDC {
 public:
  explicit CDC(QImage* target);
  // Drawing into a window's kept image writes its text in the window's font.
  CDC(QImage* target, CWnd* window);
  virtual ~CDC();
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;

  CPen* SelectObject(CPen* pen);
  CBrush* SelectObject(CBrush* brush);
  // Text is written in this font from now on (null: the window's font again).
  CFont* SelectObject(CFont* font);
  COLORREF SetTextColor(COLORREF color);
  COLORREF SetBkColor(COLORREF color);
  int SetBkMode(int mode);
  UINT SetTextAlign(UINT align);  // -> the previous alignment

  CPoint MoveTo(int x, int y);
  BOOL LineTo(int x, int y);
  BOOL Polyline(const CPoint* points, int count);
  // `polylines` polylines one after the other, `counts` points each, in one painter call:
  // the same pixels as one Polyline each.
  BOOL PolyPolyline(const CPoint* points, const DWORD* counts, int polylines);
  BOOL Rectangle(int left, int top, int right, int bottom);
  BOOL Rectangle(const CRect& rect) { return Rectangle(rect.left, rect.top, rect.right, rect.bottom); }
  BOOL Ellipse(int left, int top, int right, int bottom);
  // Outlined with the pen and filled with the brush, like Rectangle.
  BOOL Polygon(const CPoint* points, int count);
  BOOL RoundRect(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight);
  BOOL RoundRect(const CRect& rect, CPoint ellipse) {
    return RoundRect(rect.left, rect.top, rect.right, rect.bottom, ellipse.x, ellipse.y);
  }
  // Fills the rectangle with the selected brush (PATCOPY).
  BOOL PatBlt(int x, int y, int width, int height, DWORD rop);
  void FillSolidRect(const CRect& rect, COLORREF color);
  void FillRect(const CRect& rect, const CBrush* brush);
  BOOL FillRgn(const CRgn* region, const CBrush* brush);
  COLORREF SetPixel(int x, int y, COLORREF color);
  // Copies a picture in at (x, y) (a block copy from a memory device context).
  BOOL DrawImage(int x, int y, const QImage& image);
  COLORREF GetPixel(int x, int y) const;
  BOOL TextOut(int x, int y, const CString& text);
  int DrawText(const CString& text, CRect* rect, UINT format);
  CSize GetTextExtent(const CString& text) const;
  BOOL GetTextMetrics(TEXTMETRIC* metrics) const;
  // Moves the pixels of `scroll` (the whole surface when null) by (dx, dy), keeping inside
  // `clip` (the whole surface when null); what nothing moved into keeps its pixels and is
  // given in `update` when asked.
  BOOL ScrollDC(int dx, int dy, const CRect* scroll, const CRect* clip, const void* updateRegion, CRect* update);

 protected:
  // The part of the image this device context may have changed (in the image's pixels):
  // a drawing whose reach is not worked out, or a move, counts as the whole image.
  CRect DrawnArea() const;
  enum class Changed { Nothing, Within, Anywhere };
  // A scroll that came first, moving the pixels of `area` within it.
  struct Move {
    bool made = false;
    CRect area;
    int dx = 0, dy = 0;
  };
  // What the drawing so far may have changed besides the first move; null when it may be
  // anywhere (or nothing was drawn).
  QRect ChangedArea() const;
  mutable Changed changed_ = Changed::Nothing;
  Move firstMove_;

 private:
  QPainter& Painter() const;
  QPainter& PainterOver(const QRect& area);
  QPainter& BegunPainter() const;
  void NoteChanged(const QRect& area);
  void NoteScroll(const QRect& from, const QRect& to, int dx, int dy);
  void ApplyPen() const;
  void ApplyBrush() const;
  void ApplyFont() const;
  const QFont& WindowFont() const;
  bool DrawsThinLinesItself() const;
  bool PlainPainter() const;
  bool WritesPixelsItself() const;
  void FillPixels(const QRect& area, unsigned colour);
  bool MovePixelsInPlace(const QRect& to, int dx, int dy);
  QImage* target_;
  mutable std::unique_ptr<QPainter> painter_;
  bool fontChosen_ = false;
  CPen defaultPen_;
  CBrush defaultBrush_;
  CPen* pen_ = &defaultPen_;
  CBrush* brush_ = &defaultBrush_;
  CFont* font_ = nullptr;
  // The window's font, copied from its widget when text first needs it.
  const QWidget* fontWidget_ = nullptr;
  mutable std::unique_ptr<QFont> windowFont_;
  COLORREF textColor_ = RGB(0, 0, 0);
  COLORREF backColor_ = RGB(255, 255, 255);
  int backMode_ = OPAQUE;
  UINT textAlign_ = TA_LEFT | TA_TOP;
  CPoint position_;
  CRect changedArea_;  // while Changed::Within
};

// Drawing of a window's OnPaint, and at any other time, into the window's kept image.
class CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd* window);
  ~CPaintDC() override;

 private:
  CWnd* window_;
};

// Drawing outside OnPaint; in a window of a CS_OWNDC class it shows when the device
// context goes.
class CClientDC : public CDC {
 public:
  explicit CClientDC(CWnd* window);
  ~CClientDC() override;

 private:
  CWnd* window_;
};

// The font a CFont stands for, over a base font whose other properties it keeps.
QFont FontOf(const CFont& font, const QFont& base);
