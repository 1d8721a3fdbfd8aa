// A window that shows its children as one picture, on a real X display: what is drawn
// into its CS_OWNDC children outside their paints reaches the screen without one widget
// repaint per child, and whatever else happens to the children, their parent or the
// window, the screen still shows what the widgets would paint.

#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/ui/Ui.h"
#include "platform/ui/testing/UiTest.h"

#include <gtest/gtest.h>

#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace children_picture_test {
namespace {

using platform::ui::testing::PumpUntil;
using platform::ui::testing::TestApplication;

constexpr int kColumns = 8, kRows = 6;
constexpr int kCellWidth = 40, kCellHeight = 30, kGap = 6;
constexpr int kGridWidth = kColumns * (kCellWidth + kGap) + 60, kGridHeight = kRows * (kCellHeight + kGap) + 60;

// Counts the paint events a widget gets, with the area each asked for.
class PaintCounter : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && counting) {
      ++paints;
      areas.push_back(static_cast<QPaintEvent*>(event)->rect());
    }
    return false;
  }
  int paints = 0;
  std::vector<QRect> areas;
  bool counting = true;
};

// A cell that keeps its drawing and draws marks between paints, as a display does.
class CPictureCell : public CWnd {
 public:
  void Draw(int k) {
    CClientDC dc(this);
    CPen pen(PS_SOLID, 1, RGB(40 * (k % 6), 255 - 30 * (k % 8), 90 + 20 * (k % 7)));
    dc.SelectObject(&pen);
    dc.MoveTo(2 + k % 11, 3);
    dc.LineTo(kCellWidth - 3, kCellHeight - 2 - k % 13);
    dc.FillSolidRect(CRect(k % 17, k % 9, k % 17 + 4, k % 9 + 3), RGB(255, 200 - 10 * (k % 9), 0));
  }
  // A one-pixel polyline over part of the cell, for some k reaching its edges.
  void DrawThin(int k) {
    CClientDC dc(this);
    CPen pen(PS_SOLID, 1, RGB(255 - 20 * (k % 7), 60 + 25 * (k % 8), 30 * (k % 9)));
    dc.SelectObject(&pen);
    const int x = k % 3 == 0 ? 0 : k % 13, right = k % 4 == 0 ? kCellWidth - 1 : 20 + k % 9;
    const int y = k % 5 == 0 ? kCellHeight - 1 : k % 17;
    const CPoint line[] = {{x, (k * 3) % kCellHeight}, {right, y}, {x + 3, (k * 7) % kCellHeight}};
    dc.Polyline(line, 3);
  }
  // Drawn outside a paint through a paint's device context: shows with the next change.
  void DrawAsIfPainting(int k) {
    CPaintDC dc(this);
    dc.FillSolidRect(CRect(kCellWidth - 6, k % 20, kCellWidth, k % 20 + 5), RGB(0, 200, 255));
  }

 protected:
  BOOL PreCreateWindow(CREATESTRUCT& cs) override {
    WNDCLASS wc{};
    wc.style = CS_OWNDC;
    wc.lpszClassName = "testPictureCell";
    if (!AfxRegisterClass(&wc)) return FALSE;
    cs.lpszClass = wc.lpszClassName;
    return CWnd::PreCreateWindow(cs);
  }
  BOOL OnEraseBkgnd(CDC* dc) override {
    CRect client;
    GetClientRect(&client);
    dc->FillSolidRect(client, RGB(0, 0, 0));
    return TRUE;
  }
  void OnPaint() override {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(CRect(0, 0, client.Width(), 2), RGB(120, 120, 200));
  }
};

// A window that paints its background itself.
class CFilledWnd : public CWnd {
 public:
  explicit CFilledWnd(COLORREF colour, bool oneShot = false) : colour_(colour), oneShot_(oneShot) {}

 protected:
  int OnCreate(CREATESTRUCT*) override {
    if (oneShot_) ShowChildrenAsOnePicture();
    return 0;
  }
  void OnPaint() override {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(client, colour_);
  }

 private:
  COLORREF colour_;
  bool oneShot_;
};

CRect CellPlace(int index, int dx = 0, int dy = 0) {
  const int x = 10 + (index % kColumns) * (kCellWidth + kGap) + dx,
            y = 10 + (index / kColumns) * (kCellHeight + kGap) + dy;
  return CRect(x, y, x + kCellWidth, y + kCellHeight);
}

// A top-level window holding a grid window with cells; the grid shows its cells as one
// picture or not.
class Pictures {
 public:
  explicit Pictures(bool oneShot) : grid(RGB(60, 60, 60), oneShot) {
    TestApplication();
    frame.CreateEx(0, "Pictures", WS_POPUP | WS_VISIBLE, CRect(30, 30, 30 + kGridWidth + 20, 30 + kGridHeight + 20),
                   nullptr, 0);
    grid.CreateEx(0, "", WS_CHILD | WS_VISIBLE, CRect(10, 10, 10 + kGridWidth, 10 + kGridHeight), &frame, 1);
    for (int index = 0; index < kColumns * kRows; ++index) {
      cells.push_back(std::make_unique<CPictureCell>());
      cells.back()->CreateEx(0, "", WS_CHILD | WS_VISIBLE, CellPlace(index), &grid, UINT(100 + index));
      cells.back()->GetWidget()->installEventFilter(&counter);
    }
  }
  // The screen shows the window as its widgets paint it now.
  bool ScreenShowsWindow() {
    QWidget* window = frame.GetWidget();
    counter.counting = false;
    const QImage painted = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    counter.counting = true;
    const QPoint at = window->mapToGlobal(QPoint(0, 0));
    const QImage screen = QGuiApplication::primaryScreen()
                              ->grabWindow(0, at.x(), at.y(), window->width(), window->height())
                              .toImage()
                              .convertToFormat(QImage::Format_RGB32);
    return screen == painted;
  }
  bool Settle() {
    return PumpUntil([&] { return frame.GetWidget()->windowHandle()->isExposed(); }) &&
           PumpUntil([&] { return ScreenShowsWindow(); });
  }
  CPictureCell& Cell(int index) { return *cells[size_t(index)]; }

  platform::testing::TestEnvironment env;
  CFilledWnd frame{RGB(0, 90, 0)};
  CFilledWnd grid;
  CFilledWnd cover{RGB(200, 0, 0)};  // made by a case that needs it
  std::vector<std::unique_ptr<CPictureCell>> cells;
  PaintCounter counter;
};

// What is drawn into many cells shows on the screen without one repaint per cell; a
// grid not asking for that repaints each cell drawn into.
TEST(ChildrenPicture, DrawnCellsShowWithoutARepaintOfEachCell) {
  struct Case {
    bool oneShot;
    int paints;
  };
  for (const Case& c : {Case{true, 0}, Case{false, 43}}) {
    SCOPED_TRACE(c.oneShot);
    Pictures pictures(c.oneShot);
    ASSERT_TRUE(pictures.Settle());
    pictures.counter.paints = 0;
    for (int round = 0; round < 3; ++round) {
      for (int index = 0; index < 43; ++index) pictures.Cell(index).Draw(index + round);
      ASSERT_TRUE(PumpUntil([&] { return pictures.ScreenShowsWindow(); }));
      QCoreApplication::processEvents();
      EXPECT_EQ(pictures.counter.paints, c.paints * (round + 1));
    }
  }
}

// Whatever happens to a drawn cell, its neighbours, the grid or the window around the
// drawing, the screen ends up showing the window as its widgets paint it.
TEST(ChildrenPicture, TheScreenShowsEveryChangeAroundTheDrawing) {
  struct Case {
    const char* what;
    std::function<void(Pictures&)> around;
  };
  auto draw = [](Pictures& p, int index) { p.Cell(index).Draw(index * 7 + 3); };
  const std::vector<Case> cases = {
      {"drawn twice in one turn",
       [&](Pictures& p) {
         draw(p, 2);
         p.Cell(2).Draw(5);
       }},
      {"drawn while hidden, then shown",
       [&](Pictures& p) {
         p.Cell(3).ShowWindow(SW_HIDE);
         draw(p, 3);
         p.Cell(3).ShowWindow(SW_SHOW);
       }},
      {"hidden after drawing",
       [&](Pictures& p) {
         draw(p, 4);
         p.Cell(4).ShowWindow(SW_HIDE);
       }},
      {"moved after drawing",
       [&](Pictures& p) {
         draw(p, 5);
         p.Cell(5).MoveWindow(CRect(20, kGridHeight - 45, 20 + kCellWidth, kGridHeight - 45 + kCellHeight));
       }},
      {"resized after drawing",
       [&](Pictures& p) {
         draw(p, 6);
         const CRect place = CellPlace(6);
         p.Cell(6).MoveWindow(CRect(place.left, place.top, place.right - 9, place.bottom - 7));
       }},
      {"invalidated before drawing",
       [&](Pictures& p) {
         p.Cell(7).Invalidate();
         draw(p, 7);
       }},
      {"under a cell moved over it",
       [&](Pictures& p) {
         p.Cell(9).MoveWindow(CellPlace(8, 12, 9));
         ASSERT_TRUE(PumpUntil([&] { return p.ScreenShowsWindow(); }));
         draw(p, 9);
         draw(p, 8);
       }},
      {"raised over the cell it covers",
       [&](Pictures& p) {
         p.Cell(11).MoveWindow(CellPlace(10, 12, 9));
         p.Cell(10).GetWidget()->raise();
         ASSERT_TRUE(PumpUntil([&] { return p.ScreenShowsWindow(); }));
         draw(p, 10);
         draw(p, 11);
       }},
      {"reaching past the grid's edge",
       [&](Pictures& p) {
         p.Cell(12).MoveWindow(CRect(kGridWidth - 15, 40, kGridWidth - 15 + kCellWidth, 40 + kCellHeight));
         draw(p, 12);
       }},
      {"in a grid partly under a sibling of its own",
       [&](Pictures& p) {
         p.cover.CreateEx(0, "", WS_CHILD | WS_VISIBLE, CRect(30, 30, 120, 80), &p.frame, 2);
         ASSERT_TRUE(PumpUntil([&] { return p.ScreenShowsWindow(); }));
         draw(p, 0);
         draw(p, 1);
         draw(p, 13);
       }},
      {"in a grid hidden and shown again",
       [&](Pictures& p) {
         p.grid.ShowWindow(SW_HIDE);
         draw(p, 14);
         p.grid.ShowWindow(SW_SHOW);
       }},
      {"drawn in part while covered, then in part uncovered",
       [&](Pictures& p) {
         p.Cell(17).MoveWindow(CellPlace(16, 12, 9));
         ASSERT_TRUE(PumpUntil([&] { return p.ScreenShowsWindow(); }));
         p.Cell(16).DrawThin(4);
         ASSERT_TRUE(PumpUntil([&] { return p.ScreenShowsWindow(); }));
         p.Cell(17).MoveWindow(CellPlace(17));
         ASSERT_TRUE(PumpUntil([&] { return p.ScreenShowsWindow(); }));
         p.Cell(16).DrawThin(9);
       }},
      {"destroyed before its turn",
       [&](Pictures& p) {
         draw(p, 15);
         p.Cell(15).DestroyWindow();
       }},
      {"in a grid destroyed before its turn",
       [&](Pictures& p) {
         draw(p, 18);
         p.grid.DestroyWindow();
       }},
      {"in a window resized at once",
       [&](Pictures& p) {
         draw(p, 16);
         p.frame.MoveWindow(CRect(30, 30, 30 + kGridWidth - 40, 30 + kGridHeight - 30));
       }},
      // The picture has shown drawings before these changes, and the cell drawn last lies
      // under another: the other still shows over it.
      {"under a cell moved over it after a shown drawing",
       [&](Pictures& p) {
         ASSERT_TRUE(PumpUntil([&] { return p.ScreenShowsWindow(); }));
         p.Cell(23).MoveWindow(CellPlace(22, 12, 9));
         ASSERT_TRUE(PumpUntil([&] { return p.ScreenShowsWindow(); }));
         p.Cell(22).Draw(101);
       }},
      {"under a cell raised over it after a shown drawing",
       [&](Pictures& p) {
         p.Cell(25).MoveWindow(CellPlace(24, 12, 9));
         ASSERT_TRUE(PumpUntil([&] { return p.ScreenShowsWindow(); }));
         p.Cell(24).GetWidget()->raise();
         ASSERT_TRUE(PumpUntil([&] { return p.ScreenShowsWindow(); }));
         p.Cell(25).Draw(102);
       }},
      {"under a cell shown over it after a shown drawing",
       [&](Pictures& p) {
         p.Cell(27).ShowWindow(SW_HIDE);
         p.Cell(27).MoveWindow(CellPlace(26, 12, 9));
         ASSERT_TRUE(PumpUntil([&] { return p.ScreenShowsWindow(); }));
         p.Cell(27).ShowWindow(SW_SHOW);
         ASSERT_TRUE(PumpUntil([&] { return p.ScreenShowsWindow(); }));
         p.Cell(26).Draw(103);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pictures pictures(true);
    ASSERT_TRUE(pictures.Settle());
    for (int index = 20; index < 30; ++index) pictures.Cell(index).Draw(index);
    c.around(pictures);
    EXPECT_TRUE(PumpUntil([&] { return pictures.ScreenShowsWindow(); }, 10000));
  }
}

// Lines reaching only part of a cell, turn after turn, at its edges too, and drawing
// that waits outside a paint to show with the cell's next change: the screen shows all of
// it without a repaint.
TEST(ChildrenPicture, PartsDrawnShowWhereverTheyReach) {
  Pictures pictures(true);
  ASSERT_TRUE(pictures.Settle());
  pictures.counter.paints = 0;
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    for (int index = 0; index < 40; ++index) {
      if ((index + round) % 5 == 0) pictures.Cell(index).DrawAsIfPainting(index + round);
      pictures.Cell(index).DrawThin(index * 3 + round);
    }
    ASSERT_TRUE(PumpUntil([&] { return pictures.ScreenShowsWindow(); }, 10000));
  }
  EXPECT_EQ(pictures.counter.paints, 0);
}

// A window that repaints each child drawn into repaints only what the drawing changed, and
// the screen still shows all of it, whatever was drawn.
TEST(DrawnAreas, TheScreenShowsWhatEachKindOfDrawingChanged) {
  struct Case {
    const char* what;
    std::function<void(CDC&)> draw;
    QRect mostRepainted;  // null: any
  };
  CPen wide(PS_SOLID, 3, RGB(250, 120, 0)), thin(PS_SOLID, 1, RGB(0, 200, 250)), dashed(PS_DASH, 1, RGB(90, 250, 0));
  QImage picture(5, 4, QImage::Format_RGB32);
  picture.fill(qRgb(30, 60, 250));
  const std::vector<Case> cases = {
      {"a column", [](CDC& dc) { dc.FillSolidRect(CRect(17, 0, 18, kCellHeight), RGB(200, 0, 90)); },
       QRect(17, 0, 1, kCellHeight)},
      {"pixels in two corners",
       [](CDC& dc) {
         dc.SetPixel(0, 0, RGB(255, 255, 255));
         dc.SetPixel(kCellWidth - 1, kCellHeight - 1, RGB(255, 255, 0));
       },
       {}},
      {"a thin line", [&](CDC& dc) { dc.SelectObject(&thin), dc.MoveTo(3, 25), dc.LineTo(36, 4); }, {}},
      {"a wide line to the edge", [&](CDC& dc) { dc.SelectObject(&wide), dc.MoveTo(1, 1), dc.LineTo(39, 29); }, {}},
      {"a dashed polyline",
       [&](CDC& dc) {
         const CPoint points[] = {{4, 4}, {30, 8}, {10, 26}};
         dc.SelectObject(&dashed), dc.Polyline(points, 3);
       },
       {}},
      {"thin polylines",
       [&](CDC& dc) {
         const CPoint points[] = {{2, 20}, {9, 3}, {15, 28}, {22, 12}, {37, 19}};
         const DWORD counts[] = {3, 2};
         dc.SelectObject(&thin), dc.PolyPolyline(points, counts, 2);
       },
       {}},
      {"a scroll", [](CDC& dc) { dc.ScrollDC(-3, 0, nullptr, nullptr, nullptr, nullptr); }, {}},
      {"a picture", [&](CDC& dc) { dc.DrawImage(30, 20, picture); }, {}},
      {"a brush fill",
       [](CDC& dc) {
         CBrush brush(RGB(0, 0, 150));
         dc.FillRect(CRect(5, 5, 12, 9), &brush);
       },
       {}},
      {"text after a fill",
       [](CDC& dc) {
         dc.FillSolidRect(CRect(0, 0, 2, 2), RGB(9, 9, 9));
         dc.SetTextColor(RGB(255, 255, 255)), dc.SetBkMode(TRANSPARENT), dc.TextOut(4, 8, "Wy");
       },
       {}},
      {"an ellipse", [](CDC& dc) { dc.Ellipse(6, 4, 30, 26); }, {}},
  };
  Pictures pictures(false);
  ASSERT_TRUE(pictures.Settle());
  CPictureCell& cell = pictures.Cell(3);
  std::vector<QRect>& repainted = pictures.counter.areas;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cell.Draw(11);  // the screen has something to lose under every case
    ASSERT_TRUE(PumpUntil([&] { return pictures.ScreenShowsWindow(); }));
    repainted.clear();
    {
      CClientDC dc(&cell);
      c.draw(dc);
    }
    EXPECT_TRUE(PumpUntil([&] { return pictures.ScreenShowsWindow(); }));
    if (c.mostRepainted.isNull()) continue;
    for (const QRect& area : repainted) EXPECT_TRUE(c.mostRepainted.contains(area)) << area.x() << "," << area.width();
  }
}

// A chart's step: the picture moves a column left and the new column is drawn.
void StepChart(CWnd& cell, COLORREF colour) {
  CClientDC dc(&cell);
  dc.ScrollDC(-1, 0, nullptr, nullptr, nullptr, nullptr);
  dc.FillSolidRect(CRect(kCellWidth - 1, 4, kCellWidth, kCellHeight - 3), colour);
}

// A window whose picture scrolls moves what it shows and paints only the column that
// nothing moved into, and the screen shows its picture whatever came with the scroll.
TEST(DrawnAreas, AScrolledPictureShowsMovedWithItsNewColumn) {
  struct Case {
    const char* what;
    bool oneShot;
    std::function<void(Pictures&)> draw;
    QRect mostRepainted;  // null: any
  };
  const std::vector<Case> cases = {
      {"a chart's step", false, [](Pictures& p) { StepChart(p.Cell(3), RGB(250, 0, 0)); },
       QRect(kCellWidth - 1, 0, 1, kCellHeight)},
      {"steps in one turn",
       false,
       [](Pictures& p) {
         for (int k = 0; k < 4; ++k) StepChart(p.Cell(3), RGB(250, 60 * k, 0));
       },
       {}},
      {"a step after drawing waiting to be shown",
       false,
       [](Pictures& p) {
         p.Cell(3).Draw(5);
         StepChart(p.Cell(3), RGB(0, 0, 250));
       },
       {}},
      {"a scroll after a drawing of the same device context",
       false,
       [](Pictures& p) {
         CClientDC dc(&p.Cell(3));
         dc.FillSolidRect(CRect(20, 2, 23, 28), RGB(250, 250, 0));
         dc.ScrollDC(-2, 0, nullptr, nullptr, nullptr, nullptr);
       },
       {}},
      {"a scroll of a part, clipped",
       false,
       [](Pictures& p) {
         CClientDC dc(&p.Cell(3));
         const CRect part(5, 5, 30, 25), clip(0, 8, 40, 30);
         dc.ScrollDC(3, 2, &part, &clip, nullptr, nullptr);
       },
       {}},
      {"scrolls up twice",
       false,
       [](Pictures& p) {
         CClientDC dc(&p.Cell(3));
         dc.ScrollDC(0, -2, nullptr, nullptr, nullptr, nullptr);
         dc.ScrollDC(0, -3, nullptr, nullptr, nullptr, nullptr);
       },
       {}},
      {"a step under a sibling",
       false,
       [](Pictures& p) {
         p.Cell(4).MoveWindow(CellPlace(3, 25, 10));
         ASSERT_TRUE(PumpUntil([&] { return p.ScreenShowsWindow(); }));
         StepChart(p.Cell(3), RGB(0, 250, 250));
       },
       {}},
      {"a step in a grid shown as one picture", true, [](Pictures& p) { StepChart(p.Cell(3), RGB(250, 0, 250)); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pictures pictures(c.oneShot);
    ASSERT_TRUE(pictures.Settle());
    pictures.Cell(3).Draw(11);
    ASSERT_TRUE(PumpUntil([&] { return pictures.ScreenShowsWindow(); }));
    pictures.counter.areas.clear();
    c.draw(pictures);
    EXPECT_TRUE(PumpUntil([&] { return pictures.ScreenShowsWindow(); }));
    if (c.mostRepainted.isNull()) continue;
    for (const QRect& area : pictures.counter.areas)
      EXPECT_TRUE(c.mostRepainted.contains(area)) << area.x() << "," << area.width();
  }
}

}  // namespace
}  // namespace children_picture_test
