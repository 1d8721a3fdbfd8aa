// Windows of registered classes that keep their own drawing surface, cursors, tool tips
// and the fixed-point scales of the drawn displays.
#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/ui/FixedPoint.h"
#include "platform/ui/Ui.h"
#include "platform/ui/testing/UiTest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using platform::ui::testing::PumpUntil;
using platform::ui::testing::TestApplication;

// Drives an MFC-style window and drawing interface that runs on Qt, and checks it from the outside
// through pixels, cursor shapes, handler logs and return values. The window and tip fixtures
// create a real window in SetUp, and the canvas one also pumps events until the first paint, so
// its cases count erases and paints from one. The plain drawing cases need no window: a CDC draws
// into a QImage, which is then compared with computed pixels or with a second image drawn another
// way. Those comparisons run after the device contexts' scopes close, so that drawing has ended
// before the images are read.
constexpr COLORREF kBack = RGB(0, 0, 0);
constexpr COLORREF kInk = RGB(0, 255, 0);

// The fields not set here stay zero through the braces. Registering the same description twice
// succeeds, so a window may call this at each creation; the same name with another style returns
// false.
bool RegisterCanvasClass(const char* name, UINT style, UINT cursor) {
  WNDCLASS wc{};
  wc.style = style;
  wc.hCursor = LoadCursor(nullptr, cursor);
  wc.lpszClassName = name;
  return AfxRegisterClass(&wc);
}

// A window of a CS_OWNDC class: it erases to black, paints a frame, and draws marks
// outside its paint handler as a spike display does.
class CCanvasWnd : public CWnd {
 public:
  // Handlers append here in the order they run; the fixture's Count looks for whole entries, so
  // the strings must match exactly.
  std::vector<std::string> log;
  // Nonzero makes OnCreate return -1, which makes CreateEx fail and leaves m_hWnd at zero.
  int refuseCreate = 0;
  // Null leaves the choice to the base class, which brings back the cursor of the window class.
  HCURSOR moveCursor = nullptr;
  std::vector<UINT> presses;

  // Right and bottom are exclusive, so a mark at (10, 10) covers 10 to 12 each way and the probed
  // pixel (11, 11) is its centre.
  void DrawMark(int x, int y) {
    CClientDC dc(this);
    dc.FillSolidRect(CRect(x, y, x + 3, y + 3), kInk);
  }

 protected:
  BOOL PreCreateWindow(CREATESTRUCT& cs) override {
    // The class must be registered before the base sees its name, since a window of an unknown
    // class is not made. Returning FALSE here stops the creation.
    if (!RegisterCanvasClass("testCanvas", CS_OWNDC | CS_DBLCLKS, IDC_CROSS)) return FALSE;
    cs.lpszClass = "testCanvas";
    return CWnd::PreCreateWindow(cs);
  }
  int OnCreate(CREATESTRUCT* cs) override {
    log.push_back("create " + std::to_string(cs->cx) + "x" + std::to_string(cs->cy));
    return refuseCreate ? -1 : 0;
  }
  BOOL OnEraseBkgnd(CDC* dc) override {
    log.push_back("erase");
    CRect client;
    GetClientRect(&client);
    dc->FillSolidRect(client, kBack);
    // TRUE reports the background as erased, so no default erase is needed.
    return TRUE;
  }
  void OnPaint() override {
    log.push_back("paint");
    CPaintDC dc(this);
    // A red corner over the black erase tells the two handlers apart: pixel (0, 0) proves the
    // paint ran, pixel (40, 30) the erase.
    dc.FillSolidRect(CRect(0, 0, 2, 2), RGB(255, 0, 0));
  }
  BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message) override {
    if (!moveCursor) return CWnd::OnSetCursor(window, hitTest, message);
    SetCursor(moveCursor);
    // TRUE ends the handling here; passing the message on to the base would put the class cursor
    // back over the one just set.
    return TRUE;
  }
  void OnLButtonDown(UINT, CPoint) override { presses.push_back(WM_LBUTTONDOWN); }
  void OnLButtonDblClk(UINT, CPoint) override { presses.push_back(WM_LBUTTONDBLCLK); }
};

// Each case gets a fresh visible 80x60 canvas that has already been painted. Mouse input goes
// straight to its Qt widget, so no real pointer is involved.
class CanvasWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApplication();
    ASSERT_TRUE(canvas.CreateEx(0, "Canvas", WS_POPUP | WS_VISIBLE, CRect(0, 0, 80, 60), nullptr, 0));
    // Without this wait the first paint could arrive in the middle of a case and upset its counts.
    ASSERT_TRUE(PumpUntil([&] { return Count("paint") > 0; }));
  }
  int Count(const std::string& entry) const { return int(std::count(canvas.log.begin(), canvas.log.end(), entry)); }
  // The mask drops the alpha byte, so expected values are written as plain 0xRRGGBB.
  QRgb Pixel(int x, int y) const { return canvas.GetPaintedImage().pixel(x, y) & 0xFFFFFF; }
  void Mouse(QEvent::Type type, QPoint at) {
    // A move carries no button, while a press or double click names the left one both as its cause
    // and as held down.
    QMouseEvent event(type, at, canvas.GetWidget()->mapToGlobal(at),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers before it returns, so a case can check the result on the next line
    // without pumping.
    QApplication::sendEvent(canvas.GetWidget(), &event);
  }
  // Declared before the canvas and therefore destroyed after it, so the environment outlasts the
  // window.
  platform::testing::TestEnvironment env;
  CCanvasWnd canvas;
};

TEST_F(CanvasWindowTest, AWindowOfItsClassIsCreatedErasedAndPaintedOnce) {
  EXPECT_EQ(canvas.log.front(), "create 80x60");
  EXPECT_EQ(canvas.GetClassName(), "testCanvas");
  EXPECT_EQ(canvas.GetClassStyle(), CS_OWNDC | CS_DBLCLKS);
  EXPECT_EQ(Count("erase"), 1);
  EXPECT_EQ(Pixel(40, 30), 0x000000u);
  EXPECT_EQ(Pixel(0, 0), 0xFF0000u);
}

TEST_F(CanvasWindowTest, DrawingOutsideThePaintHandlerStaysUntilTheWindowIsInvalidated) {
  canvas.DrawMark(10, 10);
  canvas.GetWidget()->repaint();  // an expose: shows what was kept, paints nothing
  EXPECT_EQ(Pixel(11, 11), 0x00FF00u);
  EXPECT_EQ(Count("paint"), 1);

  canvas.Invalidate(FALSE);  // a paint without erasing keeps the mark
  // Paints at once instead of waiting for the event loop, so the counts can be read directly.
  canvas.UpdateWindow();
  EXPECT_EQ(Count("paint"), 2);
  EXPECT_EQ(Count("erase"), 1);
  EXPECT_EQ(Pixel(11, 11), 0x00FF00u);

  // RDW_ERASE is what removes the mark: the black erase runs before the paint, which itself
  // redraws only the 2x2 corner.
  canvas.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  EXPECT_EQ(Count("erase"), 2);
  EXPECT_EQ(Count("paint"), 3);
  EXPECT_EQ(Pixel(11, 11), 0x000000u);
}

TEST_F(CanvasWindowTest, ASizeChangeErasesAndPaintsTheWholeNewSurface) {
  canvas.DrawMark(10, 10);
  canvas.SetWindowPos(nullptr, 0, 0, 120, 90, SWP_NOMOVE | SWP_NOZORDER);
  // The resize may paint later, so the case waits for a second paint. The erase count must then be
  // exactly 2, one for the creation and one for the new size.
  ASSERT_TRUE(PumpUntil([&] { return Count("paint") >= 2; }));
  EXPECT_EQ(Count("erase"), 2);
  EXPECT_EQ(canvas.GetPaintedImage().size(), QSize(120, 90));
  EXPECT_EQ(Pixel(11, 11), 0x000000u);
  // This point lies outside the old 80x60 surface, so black here shows that the added area was
  // erased too.
  EXPECT_EQ(Pixel(110, 80), 0x000000u);
}

TEST_F(CanvasWindowTest, TheClassCursorShowsUnlessTheWindowSetsAnotherOnMoves) {
  EXPECT_EQ(canvas.GetWidget()->cursor().shape(), Qt::CrossCursor);
  canvas.moveCursor = LoadCursor(nullptr, IDC_SIZENS);
  Mouse(QEvent::MouseMove, QPoint(5, 5));
  EXPECT_EQ(canvas.GetWidget()->cursor().shape(), Qt::SizeVerCursor);
  EXPECT_EQ(CursorResourceId(GetCursor()), IDC_SIZENS);

  // With no cursor of its own the handler falls back to the base, and the next move must restore
  // the class's cross.
  canvas.moveCursor = nullptr;
  Mouse(QEvent::MouseMove, QPoint(6, 5));
  EXPECT_EQ(canvas.GetWidget()->cursor().shape(), Qt::CrossCursor);
}

TEST_F(CanvasWindowTest, SettingNoCursorHidesThePointerOverTheCapturingWindow) {
  // The capture ties the cursor to this window, so SetCursor shows on its widget without any mouse
  // message.
  canvas.SetCapture();
  // SetCursor returns the cursor it replaces; it is put back at the end because the current cursor
  // is not owned by the canvas.
  const HCURSOR before = SetCursor(nullptr);
  EXPECT_EQ(canvas.GetWidget()->cursor().shape(), Qt::BlankCursor);
  SetCursor(LoadCursor(nullptr, IDC_SIZEALL));
  EXPECT_EQ(canvas.GetWidget()->cursor().shape(), Qt::SizeAllCursor);
  ReleaseCapture();
  SetCursor(before);
}

TEST_F(CanvasWindowTest, ADoubleClickArrivesAsSuchInAClassThatAsksForIt) {
  Mouse(QEvent::MouseButtonPress, QPoint(5, 5));
  // Qt sends a double click in place of the second press, so the two events must give one down and
  // one double-click message, in that order.
  Mouse(QEvent::MouseButtonDblClick, QPoint(5, 5));
  EXPECT_EQ(canvas.presses, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}));
}

TEST(WindowClasses, RegistrationKeepsTheFirstClassOfANameAndRefusesAnotherUnderIt) {
  TestApplication();
  EXPECT_TRUE(RegisterCanvasClass("testPlain", 0, IDC_ARROW));
  EXPECT_TRUE(RegisterCanvasClass("testPlain", 0, IDC_ARROW));
  // Only the style differs, and that is enough for a refusal. The lookup below must still find
  // style 0, so a refused call leaves the first class untouched.
  EXPECT_FALSE(RegisterCanvasClass("testPlain", CS_OWNDC, IDC_ARROW));
  EXPECT_FALSE(RegisterCanvasClass("", 0, IDC_ARROW));
  WNDCLASS found{};
  ASSERT_TRUE(GetClassInfo(nullptr, "testPlain", &found));
  EXPECT_EQ(found.style, 0u);
  EXPECT_EQ(CursorResourceId(found.hCursor), IDC_ARROW);
  EXPECT_FALSE(GetClassInfo(nullptr, "testNone", &found));

  const char* name = AfxRegisterWndClass(CS_DBLCLKS, LoadCursor(nullptr, IDC_CROSS));
  ASSERT_NE(name, nullptr);
  // The generated name depends on style and cursor: equal arguments give the same text again,
  // another style gives a different one.
  EXPECT_STREQ(AfxRegisterWndClass(CS_DBLCLKS, LoadCursor(nullptr, IDC_CROSS)), name);
  EXPECT_STRNE(AfxRegisterWndClass(CS_OWNDC, LoadCursor(nullptr, IDC_CROSS)), name);
  // An id that names no cursor gives null rather than a default arrow.
  EXPECT_EQ(LoadCursor(nullptr, 1), nullptr);
}

// Windows that name an unknown class, or refuse their creation, are not made.
class CNamedWnd : public CWnd {
 public:
  explicit CNamedWnd(const char* className) : className_(className) {}

 protected:
  BOOL PreCreateWindow(CREATESTRUCT& cs) override {
    // Names the class without registering it and skips the base's PreCreateWindow, so creation
    // itself has to notice that the class is unknown. Only the pointer is kept, so the string must
    // outlive this object's use of it.
    cs.lpszClass = className_;
    return TRUE;
  }

 private:
  const char* className_;
};

TEST(WindowClasses, AWindowIsNotMadeOfAnUnknownClassOrWhenItRefusesItsCreation) {
  TestApplication();
  platform::testing::TestEnvironment env;
  CNamedWnd unknown("testUnregistered");
  EXPECT_FALSE(unknown.CreateEx(0, "", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  EXPECT_EQ(unknown.m_hWnd, HWND(0));

  // Here the class registers properly and the failure comes later, from OnCreate; the handle must
  // be zero again all the same.
  CCanvasWnd refusing;
  refusing.refuseCreate = 1;
  EXPECT_FALSE(refusing.CreateEx(0, "", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  EXPECT_EQ(refusing.m_hWnd, HWND(0));
}

TEST(Drawing, ScrollingMovesPixelsAndReportsTheUncoveredStrip) {
  TestApplication();
  QImage image(10, 4, QImage::Format_RGB32);
  // Red is the column times 20, so a value names its source: after a scroll by -1, column 0 holds
  // 20 from column 1 and column 6 holds 140 from column 7.
  for (int x = 0; x < 10; ++x)
    for (int y = 0; y < 4; ++y) image.setPixel(x, y, qRgb(x * 20, 0, 0));
  {
    CDC dc(&image);
    const CRect area(0, 0, 8, 4);
    CRect uncovered;
    ASSERT_TRUE(dc.ScrollDC(-1, 0, &area, &area, nullptr, &uncovered));
    EXPECT_EQ(uncovered, CRect(7, 0, 8, 4));
  }
  EXPECT_EQ(qRed(image.pixel(0, 2)), 20);
  EXPECT_EQ(qRed(image.pixel(6, 2)), 140);
  EXPECT_EQ(qRed(image.pixel(7, 2)), 140);  // kept until drawn over
  EXPECT_EQ(qRed(image.pixel(8, 2)), 160);  // outside the scrolled area
}

// Every pixel of a distinct colour, so a pixel taken from the wrong place shows.
QImage NumberedPixels(int width, int height) {
  // Red alone identifies the column and green the row as long as neither passes 255, which holds
  // up to 37 columns and 24 rows; the images here are 12x8.
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(x * 7, y * 11, (x + y) * 3));
  return image;
}

TEST(Drawing, ScrollingInEveryDirectionTakesEachPixelFromWhereItWas) {
  TestApplication();
  // Besides plain shifts, the cases cover a scroll of -20 that pushes all 12 columns out, leaving
  // the pixels as they were, and scroll and clip rectangles apart and together.
  struct Case {
    int dx, dy;
    CRect scroll, clip;  // empty: the whole surface
  };
  const Case cases[] = {
      {-1, 0, {}, {}},  {1, 0, {}, {}},           {0, -2, {}, {}},           {0, 3, {}, {}},
      {-3, 2, {}, {}},  {2, -1, {}, {}},          {-1, 0, {2, 1, 9, 6}, {}}, {1, 1, {2, 1, 9, 6}, {3, 0, 8, 5}},
      {-20, 0, {}, {}}, {0, 1, {}, {1, 1, 5, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "dx " << c.dx << " dy " << c.dy);
    QImage before = NumberedPixels(12, 8);
    QImage image = NumberedPixels(12, 8);
    {
      CDC dc(&image);
      // A painter already drawing before the scroll and again after it.
      dc.SetPixel(0, 0, RGB(1, 2, 3));
      ASSERT_TRUE(dc.ScrollDC(c.dx, c.dy, c.scroll.IsRectEmpty() ? nullptr : &c.scroll,
                              c.clip.IsRectEmpty() ? nullptr : &c.clip, nullptr, nullptr));
      dc.SetPixel(11, 7, RGB(4, 5, 6));
    }
    // This mark was drawn before the scroll and must move with it, so it belongs to the source
    // picture. The one at (11, 7) came afterwards and overrides the expectation below.
    before.setPixel(0, 0, qRgb(1, 2, 3));
    const QRect whole = before.rect();
    const auto rectOf = [&](const CRect& r) {
      return r.IsRectEmpty() ? whole : QRect(r.left, r.top, r.Width(), r.Height()) & whole;
    };
    // Pixels change only where the moved scroll area meets the clip. For a shift of (1, 1) with
    // scroll {2, 1, 9, 6} and clip {3, 0, 8, 5} that is columns 3 to 7 and rows 2 to 4, and pixel
    // (3, 2) comes from (2, 1).
    const QRect to = rectOf(c.scroll).translated(c.dx, c.dy) & rectOf(c.clip);
    for (int y = 0; y < before.height(); ++y)
      for (int x = 0; x < before.width(); ++x) {
        // The source point lies inside the image, because the scroll area was cut to the image
        // before it was moved.
        QRgb expected = to.contains(x, y) ? before.pixel(x - c.dx, y - c.dy) : before.pixel(x, y);
        if (x == 11 && y == 7) expected = qRgb(4, 5, 6);
        ASSERT_EQ(image.pixel(x, y), expected) << "at " << x << "," << y;
      }
  }
}

// Fills and pixels give the pixels a painter gives them, also past the image's edges and
// for empty or reversed rectangles, in images of both 32-bit formats.
TEST(Drawing, FillsAndPixelsGiveThePaintersPixels) {
  TestApplication();
  // The last two are an empty rectangle, with left equal to right, and a reversed one of width -3;
  // the third and fourth reach past the edges.
  const CRect fills[] = {{2, 1, 9, 5}, {0, 0, 1, 8}, {-3, -2, 4, 3}, {8, 6, 20, 12}, {5, 5, 5, 7}, {7, 3, 4, 6}};
  const CPoint pixels[] = {{0, 0}, {11, 7}, {12, 3}, {-1, 2}, {6, 4}};
  for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
    SCOPED_TRACE(format);
    QImage drawn = NumberedPixels(12, 8).convertToFormat(format);
    QImage painted = drawn.copy();
    {
      CDC dc(&drawn);
      QPainter painter(&painted);
      int k = 0;
      for (const CRect& r : fills) {
        // Six fills take k from 0 to 5, which keeps each channel within a byte: at k = 5 the
        // colour is (200, 105, 85). Different colours make a wrong overlap visible.
        const COLORREF colour = RGB(40 * k, 255 - 30 * k, 17 * k);
        ++k;
        dc.FillSolidRect(r, colour);
        painter.fillRect(QRect(r.left, r.top, r.Width(), r.Height()),
                         QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour)));
      }
      for (const CPoint& p : pixels) {
        dc.SetPixel(p.x, p.y, RGB(250, 5, 9));
        painter.setPen(QColor(250, 5, 9));
        painter.drawPoint(p.x, p.y);
      }
    }
    EXPECT_EQ(drawn, painted);
  }
}

TEST(Drawing, PolylinesInOneCallGiveThePixelsOfOneLineToEach) {
  TestApplication();
  // Crossing and touching polylines of one pen, with repeated points and a lone point.
  const std::vector<std::vector<CPoint>> polylines = {
      {{0, 0}, {30, 7}, {30, 7}, {5, 19}, {39, 0}},
      {{39, 19}, {0, 10}},
      {{12, 3}},
      {{3, 3}, {3, 16}, {20, 16}, {20, 3}, {4, 3}},
  };
  QImage separate(40, 20, QImage::Format_RGB32), together(40, 20, QImage::Format_RGB32);
  separate.fill(Qt::black);
  together.fill(Qt::black);
  CPen pen(PS_SOLID, 1, RGB(0, 255, 0));
  std::vector<CPoint> points;
  std::vector<DWORD> counts;
  {
    CDC dc(&separate);
    dc.SelectObject(&pen);
    for (const auto& line : polylines) {
      dc.MoveTo(line.front().x, line.front().y);
      // The first LineTo goes to the point MoveTo just set. This zero-length step gives the lone
      // point a drawing call as well, which the single call has to match.
      for (const CPoint& p : line) dc.LineTo(p.x, p.y);
      // PolyPolyline takes all points in one flat array, with the number belonging to each line in
      // a second one.
      points.insert(points.end(), line.begin(), line.end());
      counts.push_back(DWORD(line.size()));
    }
  }
  {
    CDC dc(&together);
    dc.SelectObject(&pen);
    ASSERT_TRUE(dc.PolyPolyline(points.data(), counts.data(), int(counts.size())));
  }
  EXPECT_EQ(together, separate);
  // The point lies on the segment from (3, 16) to (20, 16), so two equally blank images cannot
  // pass.
  EXPECT_NE(together.pixel(15, 16) & 0xFFFFFF, 0u);
}

// Waveform-like polylines of every reach, through the edges and corners of pictures of
// several sizes, in pens of one and two pixels and with points outside the picture: one
// call gives the pixels of one LineTo per segment.
TEST(Drawing, ManyRandomPolylinesGiveThePixelsOfOneLineToEach) {
  TestApplication();
  // A fixed seed repeats the same shapes on each run, so a failing round can be reproduced by its
  // number.
  std::mt19937 random(7);
  auto pick = [&random](int below) { return int(random() % unsigned(below)); };
  // The reach is the largest step along either axis between two points, and outside lets points
  // stray up to 6 pixels beyond the picture.
  struct Picture {
    int width, height, reach, penWidth;
    bool outside;
  };
  const std::vector<Picture> pictures = {
      {40, 30, 3, 1, false}, {61, 47, 12, 1, false}, {200, 200, 40, 1, false}, {200, 200, 200, 1, false},
      {33, 90, 9, 1, false}, {50, 40, 15, 2, false}, {50, 40, 15, 1, true},
  };
  for (const Picture& picture : pictures) {
    SCOPED_TRACE(std::to_string(picture.width) + "x" + std::to_string(picture.height) + " reach " +
                 std::to_string(picture.reach));
    for (int round = 0; round < 400; ++round) {
      std::vector<CPoint> points;
      std::vector<DWORD> counts;
      // The bound is drawn again at each check, which also uses up random numbers. It lies between
      // 1 and 4, so a round has one to four polylines.
      for (int line = 0; line < 1 + pick(4); ++line) {
        const int count = 1 + pick(30);
        CPoint p(pick(picture.width), pick(picture.height));
        for (int i = 0; i < count; ++i) {
          points.push_back(p);
          const int margin = picture.outside ? 6 : 0;
          // With a reach of 3, pick(7) - 3 gives a step from -3 to 3. The clamp then holds the
          // point within the picture, or within the margin around it, however long the walk.
          p.x = std::clamp(p.x + pick(2 * picture.reach + 1) - picture.reach, -margin, picture.width - 1 + margin);
          p.y = std::clamp(p.y + pick(2 * picture.reach + 1) - picture.reach, -margin, picture.height - 1 + margin);
        }
        counts.push_back(DWORD(count));
      }
      QImage separate(picture.width, picture.height, QImage::Format_RGB32);
      separate.fill(QColor(10, 20, 30));
      QImage together = separate.copy();
      CPen pen(PS_SOLID, picture.penWidth, RGB(pick(256), pick(256), pick(256)));
      {
        CDC dc(&separate);
        dc.SelectObject(&pen);
        // One pointer runs through the whole flat array, and each count moves it on to the start
        // of the next line.
        const CPoint* p = points.data();
        for (DWORD count : counts) {
          dc.MoveTo(p->x, p->y);
          for (DWORD i = 0; i < count; ++i, ++p) dc.LineTo(p->x, p->y);
        }
      }
      {
        CDC dc(&together);
        dc.SelectObject(&pen);
        dc.PolyPolyline(points.data(), counts.data(), int(counts.size()));
      }
      ASSERT_EQ(together, separate) << "round " << round;
    }
  }
}

TEST(Drawing, MeasuringTextGivesTheRectangleItNeedsAndDrawsNothing) {
  TestApplication();
  QImage image(200, 40, QImage::Format_RGB32);
  image.fill(Qt::white);
  CDC dc(&image);
  CRect shortText(5, 5, 5, 5);
  CRect longText(5, 5, 5, 5);
  dc.DrawText("12", &shortText, DT_CALCRECT | DT_SINGLELINE);
  dc.DrawText("12345678", &longText, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(shortText.left, 5);
  EXPECT_GT(shortText.Width(), 0);
  EXPECT_GT(longText.Width(), shortText.Width());
  // The rectangle starts at 5, so a height above 5 puts row 10 inside the measured text, and that
  // is the row searched for stray ink below.
  EXPECT_GT(shortText.Height(), 5);
  for (int x = 0; x < 200; ++x) ASSERT_EQ(image.pixel(x, 10) & 0xFFFFFF, 0xFFFFFFu);

  CFont bold;
  // A negative height asks for the character height rather than the cell height. The larger bold
  // font must make the same digits wider than before, which shows that measuring uses the selected
  // font.
  LOGFONT description{-20, FW_BOLD, 0, 0, 0, "Sans"};
  ASSERT_TRUE(bold.CreateFontIndirect(&description));
  dc.SelectObject(&bold);
  CRect large(0, 0, 0, 0);
  dc.DrawText("12345678", &large, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_GT(large.Width(), longText.Width());
  EXPECT_TRUE(bold.DeleteObject());
  EXPECT_FALSE(bold.IsCreated());
}

TEST(Metrics, TheStatusFontAndTipColoursComeFromTheDesktop) {
  TestApplication();
  NONCLIENTMETRICS metrics{};
  // The structure has to state its own size before the call; a size of 4, as tried below, is
  // refused.
  metrics.cbSize = sizeof metrics;
  ASSERT_TRUE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
  EXPECT_LT(metrics.lfStatusFont.lfHeight, 0);
  EXPECT_NE(metrics.lfStatusFont.lfFaceName[0], '\0');
  EXPECT_FALSE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, 4, &metrics, 0));
  EXPECT_NE(GetSysColor(COLOR_INFOBK), GetSysColor(COLOR_INFOTEXT));
}

// A window whose client area is one tool of its tip.
class CTippedWnd : public CWnd {
 public:
  CToolTipCtrl tip;
  // Hands the tip a message directly, with x in the low word and y in the high word of lParam, so
  // the tests control what it sees without moving a pointer.
  void Relay(UINT message, int x, int y) {
    MSG msg{m_hWnd, message, 0, MAKELPARAM(x, y)};
    tip.RelayEvent(&msg);
  }
};

class ToolTipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApplication();
    ASSERT_TRUE(owner.CreateEx(0, "Owner", WS_POPUP | WS_VISIBLE, CRect(0, 0, 100, 50), nullptr, 0));
    ASSERT_TRUE(owner.tip.CreateEx(&owner, TTS_ALWAYSTIP));
    ASSERT_TRUE(owner.tip.AddTool(&owner, "first"));
    // A delay of 10 ms keeps the waits short. The tool added above covers the owner's whole 100x50
    // client area, so x = 200 counts as having left it.
    owner.tip.SetDelayTime(TTDT_INITIAL, 10);
  }
  platform::testing::TestEnvironment env;
  CTippedWnd owner;
};

TEST_F(ToolTipTest, TheTipShowsAfterTheMouseRestsAndHidesWhenAButtonGoesDown) {
  owner.Relay(WM_MOUSEMOVE, 10, 10);
  ASSERT_TRUE(PumpUntil([&] { return owner.tip.IsWindowVisible(); }));
  CString text;
  owner.tip.GetText(text, &owner);
  EXPECT_EQ(text, "first");
  // Changing the text of a visible tip must resize it as well; the width is measured after
  // UpdateWindow has applied the change.
  owner.tip.UpdateTipText("a much longer text", &owner);
  owner.tip.UpdateWindow();
  CRect shown;
  owner.tip.GetClientRect(&shown);
  EXPECT_GT(shown.Width(), 60);

  owner.Relay(WM_LBUTTONDOWN, 10, 10);
  // Checked without pumping: the button message hides the tip before RelayEvent returns.
  EXPECT_FALSE(owner.tip.IsWindowVisible());
}

TEST_F(ToolTipTest, TheTipHidesAfterItsTimeAndShowsAgainOnlyAfterTheMouseLeftTheTool) {
  owner.tip.SetDelayTime(TTDT_AUTOPOP, 30);
  owner.Relay(WM_MOUSEMOVE, 10, 10);
  ASSERT_TRUE(PumpUntil([&] { return owner.tip.IsWindowVisible(); }));
  ASSERT_TRUE(PumpUntil([&] { return !owner.tip.IsWindowVisible(); }));
  // The tip has timed out but the mouse is still on the same tool, so another move there must not
  // bring it back.
  owner.Relay(WM_MOUSEMOVE, 11, 10);
  QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_FALSE(owner.tip.IsWindowVisible());

  owner.Relay(WM_MOUSEMOVE, 200, 10);  // outside the tool
  owner.Relay(WM_MOUSEMOVE, 12, 10);
  EXPECT_TRUE(PumpUntil([&] { return owner.tip.IsWindowVisible(); }));
}

TEST_F(ToolTipTest, AnInactiveTipNeverShows) {
  owner.tip.Activate(FALSE);
  owner.Relay(WM_MOUSEMOVE, 10, 10);
  QCoreApplication::processEvents(QEventLoop::AllEvents, 60);
  // The wait is expected to give up: the condition must stay false for the whole limit passed
  // here.
  EXPECT_FALSE(PumpUntil([&] { return owner.tip.IsWindowVisible(); }, 100));
}

TEST(FixedPoint, ScalesAreExactWhereThirtyTwoBitsSufficeAndSaturateBeyond) {
  // A ratio is scaled by 65536, so 100 / 200 becomes 32768. A zero denominator gives 0 instead of
  // dividing.
  EXPECT_EQ(fixed16::Ratio(100, 200), 32768);
  EXPECT_EQ(fixed16::Ratio(-100, 200), -32768);
  EXPECT_EQ(fixed16::Ratio(5, 0), 0);
  EXPECT_EQ(fixed16::Ratio(int64_t(1) << 40, 1), INT32_MAX);
  EXPECT_EQ(fixed16::Apply(300, 32768), 150);
  // -301 times one half is -150.5, and the shift rounds down to -151, where a division would cut
  // to -150.
  EXPECT_EQ(fixed16::Apply(-301, 32768), -151);  // arithmetic shift, as the displays round
  EXPECT_EQ(fixed16::Apply(INT32_MAX, INT32_MAX), INT32_MAX);
  // The product is formed in more than 32 bits and then limited, so a result too far below zero
  // ends at INT32_MIN instead of wrapping round to a positive value.
  EXPECT_EQ(fixed16::Apply(-int64_t(INT32_MAX), INT32_MAX), INT32_MIN);
}

}  // namespace
