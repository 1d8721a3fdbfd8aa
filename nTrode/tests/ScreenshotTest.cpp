// NTrode on a real X display with a tetrode (four sites, six plots) after live coincident
// spikes and previews, written to build/tests/screenshots/ntrode-tetrode.png. The plots
// stand in two rows of three inside the feature group, every shown control lies inside
// the window and no two overlap, and the first channel's window has the green frame.
// Every plot turns its origin to the lower left corner and shows it there, also when the
// window's thread stalls at start and before any data comes.

#include "nTrode/tests/NTrodeWorld.h"

#include "Single/display/CScalingWnd.h"
#include "Single/display/core/FeatureCamera.h"
#include "utilities/testing/SmallInstrument.h"
#include "platform/ui/testing/TextFits.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>

namespace ntrode::testing {
namespace {

struct Placed {
  int id;
  CRect rect;
  bool group;
};

std::vector<Placed> ShownControls(CDlgNTrode& dialog) {
  std::vector<Placed> shown;
  for (QWidget* child : dialog.GetWidget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    const QVariant id = child->property("veltraneCtrlId");
    if (!id.isValid() || !child->isVisible() || id.toInt() <= 0 || id.toInt() >= 0xE800) continue;
    const QRect g = child->geometry();
    shown.push_back({id.toInt(), CRect(g.left(), g.top(), g.right() + 1, g.bottom() + 1), child->inherits("QGroupBox")});
  }
  return shown;
}

void FeedLiveData(NTrodeWorld& world) {
  // Two units seen on all four sites, each with its own amplitude pattern across them.
  for (int i = 0; i < 160; ++i) {
    const uint16_t unit = uint16_t(1 + i % 2);
    std::vector<qzPKT_SPIKE> event;
    for (uint32_t c = 1; c <= 4; ++c) {
      const int16_t peak = int16_t((unit == 1 ? 60 + 30 * c : 200 - 35 * c) + (i * 7) % 23);
      qzPKT_SPIKE s = NTrodeInstrument::Spike(c, unit, uint64_t(i) * 1500 + 10, peak, int16_t(-2 * peak));
      for (int k = 0; k < 48; ++k)
        s.wave[k] = int16_t(-2.0 * peak * std::exp(-std::pow((k - 12) / 3.0, 2)) + peak * std::exp(-std::pow((k - 22) / 5.0, 2)));
      event.push_back(s);
    }
    world.Feed(event);
  }
  for (int i = 0; i < 150; ++i) {
    qzPKT_PREVIEW p{};
    p.header.chid = 0x8000 | 1;
    p.header.type = 2;
    p.header.dlen = (sizeof p - 16) / 4;
    p.header.time = uint64_t(i) * 600;
    p.energy = uint32_t(2500 + (i * 37) % 900);
    p.rawMin = p.contMin = int16_t(-300 - (i * 13) % 200);
    p.rawMax = p.contMax = int16_t(300 + (i * 17) % 200);
    p.unitMask = i % 4 == 0 ? 1u << (1 + i % 2) : 0;
    world.instance.Inject(&p.header);
  }
  world.Settle();
}

TEST(NTrodeScreenshot, ATetrodeShowsSixPlotsInTwoRowsOfThree) {
  NTrodeWorld world;
  for (uint32_t c = 1; c <= 4; ++c) {
    world.cfg()->chaninfo[c - 1].spkthrlevel = -300;
    world.cfg()->chaninfo[c - 1].spkdispmax = 1200;
  }
  ASSERT_TRUE(world.Open(1));
  CDlgNTrode& dialog = *world.dialog;
  dialog.MoveWindow(20, 20, 1000, 760);
  QTest::qWait(400);
  FeedLiveData(world);
  QTest::qWait(800);

  // The plots: six shown, two rows of three, inside the feature group, apart.
  CRect group;
  dialog.GetDlgItem(IDC_FEATURE_GROUP)->GetWindowRect(&group);
  std::vector<CRect> plots;
  for (int k = 0; k < 6; ++k) {
    ASSERT_TRUE(dialog.Plot(k).IsWindowVisible()) << k;
    CRect r;
    dialog.Plot(k).GetWindowRect(&r);
    EXPECT_TRUE(r.left >= group.left && r.right <= group.right && r.top >= group.top && r.bottom <= group.bottom) << k;
    EXPECT_GT(r.Width(), 100) << k;
    EXPECT_GT(r.Height(), 80) << k;
    plots.push_back(r);
    EXPECT_GT(dialog.Plot(k).UnitPoints().size(), 100u) << k;
  }
  for (int k : {1, 2, 4, 5}) {
    EXPECT_EQ(plots[size_t(k)].top, plots[size_t(k - 1)].top) << "same row as the one before: " << k;
    EXPECT_GT(plots[size_t(k)].left, plots[size_t(k - 1)].right - 1) << k;
  }
  EXPECT_GT(plots[3].top, plots[0].bottom - 1) << "the second row below the first";
  EXPECT_EQ(plots[3].left, plots[0].left);

  CRect client;
  dialog.GetClientRect(&client);
  const std::vector<Placed> shown = ShownControls(dialog);
  for (const Placed& c : shown)
    EXPECT_TRUE(c.rect.left >= 0 && c.rect.top >= 0 && c.rect.right <= client.right && c.rect.bottom <= client.bottom)
        << "control " << c.id << " leaves the window";
  for (size_t i = 0; i < shown.size(); ++i)
    for (size_t j = i + 1; j < shown.size(); ++j) {
      const Placed& a = shown[i];
      const Placed& b = shown[j];
      if (a.group || b.group) continue;
      if (a.rect.left < b.rect.right && b.rect.left < a.rect.right && a.rect.top < b.rect.bottom && b.rect.top < a.rect.bottom)
        ADD_FAILURE() << "controls " << a.id << " and " << b.id << " overlap";
    }

  // The first channel's frame in entry 77, the others' in entry 74.
  const qzCOLORTABLE* colours = nullptr;
  qzGetColorTable(&colours, 0);
  const QImage first = dialog.SpikeWindow(0).GetWidget()->grab().toImage();
  const QImage second = dialog.SpikeWindow(1).GetWidget()->grab().toImage();
  const COLORREF green = display::TableColour(colours, 77), black = display::TableColour(colours, 74);
  EXPECT_EQ(first.pixelColor(0, first.height() / 2), QColor(GetRValue(green), GetGValue(green), GetBValue(green)));
  EXPECT_EQ(second.pixelColor(0, second.height() / 2), QColor(GetRValue(black), GetGValue(black), GetBValue(black)));

  QScreen* screen = QGuiApplication::primaryScreen();
  const QImage shot = screen->grabWindow(dialog.GetWidget()->winId()).toImage();
  QDir().mkpath(VELTRANE_TEST_DIR "/screenshots");
  ASSERT_TRUE(shot.save(VELTRANE_TEST_DIR "/screenshots/ntrode-tetrode.png", "PNG"));
  platform::ui::testing::ExpectTextsFit(dialog.GetWidget());
}

TEST(NTrodeScreenshot, EveryPlotTurnsItsOriginToTheCornerAlsoWhenTheWindowStartsSlowly) {
  NTrodeWorld world;
  ASSERT_TRUE(world.Open(1));
  CDlgNTrode& dialog = *world.dialog;
  // A busy machine: the window's thread stalls while the plots are still turning to
  // their 2-D view.
  QThread::msleep(900);
  const float turn = std::tan(display::FeatureCamera::kQuarterTurn) / 1.05f;
  const auto cornered = [&](int k) {
    float eye[3], lookAt[3];
    dialog.Plot(k).GetEye(eye);
    dialog.Plot(k).GetLookAt(lookAt);
    const float distance = std::hypot(eye[0] - lookAt[0], eye[1] - lookAt[1], eye[2] - lookAt[2]);
    return !dialog.Plot(k).GetViewFlags().moving && std::abs(lookAt[0] - distance * turn) < 0.02f * distance;
  };
  EXPECT_TRUE(platform::ui::testing::PumpUntil([&] {
    for (int k = 0; k < 6; ++k)
      if (!cornered(k)) return false;
    return true;
  })) <<
      [&] {
        std::string all;
        for (int k = 0; k < 6; ++k) {
          float lookAt[3];
          dialog.Plot(k).GetLookAt(lookAt);
          all += std::to_string(lookAt[0]) + " ";
        }
        return all;
      }();
}

// The column of a plot's window on the screen where its vertical (green) axis is drawn.
int VerticalAxisColumn(display::COpenGLControl& plot) {
  QWidget* widget = plot.GetWidget();
  QWidget* top = widget->window();
  const QPoint at = widget->mapTo(top, QPoint(0, 0));
  const QImage shown = QGuiApplication::primaryScreen()
                           ->grabWindow(top->winId(), at.x(), at.y(), widget->width(), widget->height())
                           .toImage();
  int best = -1, most = 0;
  for (int x = 0; x < shown.width(); ++x) {
    int green = 0;
    for (int y = 0; y < shown.height(); ++y) {
      const QColor c = shown.pixelColor(x, y);
      green += c.green() > 60 && c.red() < c.green() / 2 && c.blue() < c.green() / 2 ? 1 : 0;
    }
    if (green > most) {
      most = green;
      best = x;
    }
  }
  return best;
}

TEST(NTrodeScreenshot, ThePlotsShowTheirOriginInTheCornerWithoutWaitingForData) {
  NTrodeWorld world;
  ASSERT_TRUE(world.Open(1));
  CDlgNTrode& dialog = *world.dialog;
  ASSERT_TRUE(platform::ui::testing::PumpUntil([&] { return dialog.CamerasRestored(); }));
  display::COpenGLControl& plot = dialog.Plot(4);  // one without the active plot's green frame
  CRect place;
  plot.GetClientRect(&place);
  int column = -1;
  EXPECT_TRUE(platform::ui::testing::PumpUntil(
      [&] {
        column = VerticalAxisColumn(plot);
        return column >= 0 && column < place.Width() / 4;
      },
      5000))
      << "the axis is drawn at column " << column << " of " << place.Width();
}

}  // namespace
}  // namespace ntrode::testing
