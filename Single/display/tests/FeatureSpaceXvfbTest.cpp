// The feature space on a real X display with Mesa's software renderer: frames read back
// from the render thread, picking in selection mode, a lasso that refits the noise
// boundary, and a screenshot written to a PNG.

#include "Single/display/tests/FeatureSpaceTestHost.h"
#include "platform/gl/RenderThreadWindow.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/ui/testing/UiTest.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QtCore/qnamespace.h>

#include <thread>

namespace display {
namespace {

using platform::ui::testing::PumpUntil;
using platform::ui::testing::TestApplication;
using testing::FeatureSpace;
using testing::Rgb;
using testing::SphereRecord;

class FeatureSpaceOnX : public ::testing::Test {
 protected:
  void SetUp() override { TestApplication(); }

  // A frame drawn after everything asked so far, read back from the render thread.
  static QImage Frame(COpenGLControl& control) {
    PumpUntil([&] { return control.RenderThreadRunning(); });
    PumpUntil([&] { return !control.GetViewFlags().moving; });
    PumpUntil([] { return false; }, 50);
    return control.RenderWindow()->GrabFrame([&] { control.Redraw(0); });
  }
  static QRgb At(const QImage& image, int x, int y) { return image.pixel(x, y) | 0xFF000000u; }
  // Whether a pixel within two of the centre passes (the point lies at the origin, where
  // the axes cross).
  template <typename F>
  static bool NearCentre(const QImage& image, F test) {
    const int cx = image.width() / 2, cy = image.height() / 2;
    for (int y = cy - 2; y <= cy + 2; ++y)
      for (int x = cx - 2; x <= cx + 2; ++x)
        if (test(At(image, x, y))) return true;
    return false;
  }
  // Drags with pauses longer than the 20 ms the control waits between mouse moves.
  static void MoveTo(COpenGLControl& control, UINT flags, CPoint point) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    control.OnMouseMove(flags, point);
  }

  platform::testing::TestEnvironment env;
};

TEST_F(FeatureSpaceOnX, TheBackgroundIsClearedAndAUnitPointShowsInItsColour) {
  FeatureSpace fs;
  ASSERT_TRUE(fs.created);
  ASSERT_TRUE(PumpUntil([&] { return fs.control.HasContext(); }, 5000));
  const BYTE later[3] = {255, 255, 255};
  fs.control.SetBackgroundColor(later);  // after creation: the clear colour stays
  QImage frame = Frame(fs.control);
  ASSERT_FALSE(frame.isNull());
  const QRgb background = Rgb(fs.host.colours.colors[48]);
  for (QPoint corner : {QPoint(0, 0), QPoint(299, 0), QPoint(0, 299), QPoint(299, 299)})
    EXPECT_EQ(At(frame, corner.x(), corner.y()), background) << corner.x() << "," << corner.y();
  EXPECT_EQ(At(frame, 100, 120), background);  // away from the axes through the centre

  const float origin[3] = {0, 0, 0};
  fs.control.AddPoint(origin, 1);
  fs.control.OnFeatureKey(Qt::Key_S, false, false);  // dots: the colour unlit
  frame = Frame(fs.control);
  EXPECT_TRUE(NearCentre(frame, [&](QRgb c) { return c == Rgb(fs.host.colours.colors[58]); }));
  fs.control.OnFeatureKey(Qt::Key_S, false, false);  // spheres: lit, the same hue
  frame = Frame(fs.control);
  const QColor unit(Rgb(fs.host.colours.colors[58]));
  EXPECT_TRUE(NearCentre(frame, [&](QRgb c) { return c != background && std::abs(QColor(c).hue() - unit.hue()) < 20; }));
}

// The render window is made as the host is shown: its first frame reaches the screen
// unasked, the background with the axes crossing at the centre.
TEST_F(FeatureSpaceOnX, TheFirstFrameReachesTheScreenWithoutARedraw) {
  FeatureSpace fs;
  const QRgb background = Rgb(fs.host.colours.colors[48]);
  const auto shown = [&] {
    QWidget* widget = fs.control.GetWidget();
    const QPoint at = widget->mapTo(widget->window(), QPoint(0, 0));
    return QGuiApplication::primaryScreen()
        ->grabWindow(widget->window()->winId(), at.x(), at.y(), widget->width(), widget->height())
        .toImage();
  };
  QImage screen;
  EXPECT_TRUE(PumpUntil([&] {
    screen = shown();
    return At(screen, 100, 120) == background && NearCentre(screen, [&](QRgb c) { return c != background; });
  })) << std::hex
      << At(screen, 100, 120) << " " << At(screen, 150, 150);
}

TEST_F(FeatureSpaceOnX, ASphereIsAsWideAsItsProjectionAndHidesTheAxesBehindIt) {
  FeatureSpace fs;
  ASSERT_TRUE(PumpUntil([&] { return fs.control.HasContext(); }, 5000));
  const float origin[3] = {0, 0, 0};
  fs.control.AddPoint(origin, 1);
  for (int i = 0; i < 6; ++i) fs.control.OnFeatureKey(Qt::Key_Plus, false, false);
  ASSERT_EQ(fs.control.GetViewFlags().pointSize, 50.0);
  const QImage frame = Frame(fs.control);
  // Radius 50 seen from 400 * sqrt(2) away through 90 degrees on 300 pixels: 26.5 wide.
  const QColor unit(Rgb(fs.host.colours.colors[58]));
  auto ofUnit = [&](QRgb c) { return QColor(c).value() > 60 && std::abs(QColor(c).hue() - unit.hue()) < 20; };
  int width = 0;
  for (int x = 0; x < frame.width(); ++x) width += ofUnit(At(frame, x, 150));
  EXPECT_NEAR(width, 26.5, 4.0);
  // The axes cross at the centre, behind the sphere's front.
  for (int y = 147; y <= 153; ++y)
    for (int x = 147; x <= 153; ++x) EXPECT_TRUE(ofUnit(At(frame, x, y))) << x << "," << y;
}

TEST_F(FeatureSpaceOnX, PickingAnEllipsoidChangesNothingAndAHandleBecomesActive) {
  FeatureSpace fs;
  fs.listener.SetRecord(1, SphereRecord(0, 0, 0, 60));
  fs.control.LoadUnitBoundaries();
  Frame(fs.control);
  fs.control.OnFeatureKey(Qt::Key_Q, false, false);  // no tool: the ellipsoid alone
  fs.control.OnLButtonDown(0, CPoint(150, 150));
  fs.control.OnLButtonUp(0, CPoint(150, 150));
  Frame(fs.control);
  EXPECT_EQ(fs.control.GetViewFlags().activeHandle, 0);
  EXPECT_EQ(fs.control.GetSelectedUnit(), -1);
  EXPECT_FALSE(fs.listener.Called("define 1"));

  // The selected boundary with the move tool: its free-move handle sits at the centre.
  fs.control.SetSelectedUnit(1);
  fs.control.OnFeatureKey(Qt::Key_W, false, false);
  Frame(fs.control);
  fs.control.OnLButtonDown(0, CPoint(150, 150));
  ASSERT_TRUE(PumpUntil([&] { return fs.control.GetViewFlags().activeHandle == 10; }, 5000));
  // Dragging it moves the boundary; the release stores it through the listener.
  MoveTo(fs.control, MK_LBUTTON, CPoint(200, 150));
  PumpUntil([&] { return fs.control.GetBoundary(1).m_center[0] > 1.0f; }, 5000);
  EXPECT_GT(fs.control.GetBoundary(1).m_center[0], 1.0f);
  fs.control.OnLButtonUp(0, CPoint(200, 150));
  EXPECT_TRUE(fs.listener.Called("set units"));
  EXPECT_GT(fs.listener.Record(1).center[0], 0);
  EXPECT_FALSE(fs.listener.Called("define 1"));  // its own handle: no new definition
}

TEST_F(FeatureSpaceOnX, ALassoAroundFivePointsRefitsTheNoiseBoundary) {
  FeatureSpace fs;
  for (const Vec3& p : {Vec3{0, 0, 0}, Vec3{15, 0, 0}, Vec3{-15, 5, 0}, Vec3{0, 15, 5}, Vec3{5, -5, 15}}) {
    const float pos[3] = {p.x, p.y, p.z};
    fs.control.AddPoint(pos, 1);
  }
  const float far[3] = {300, 0, 0};
  fs.control.AddPoint(far, 1);
  Frame(fs.control);
  fs.listener.SetSelected(0);
  fs.control.OnLButtonDown(MK_CONTROL, CPoint(100, 100));
  for (CPoint p : {CPoint(100, 100), CPoint(200, 100), CPoint(200, 200), CPoint(100, 200)})
    MoveTo(fs.control, MK_LBUTTON | MK_CONTROL, p);
  fs.control.OnLButtonUp(MK_CONTROL, CPoint(100, 200));
  ASSERT_TRUE(PumpUntil([&] { return fs.listener.Called("set noise"); }, 5000));
  EXPECT_FALSE(fs.listener.Called("set units"));
  const CEllipsoid noise = fs.control.GetBoundary(0);
  EXPECT_TRUE(noise.m_valid);
  EXPECT_FALSE(noise.Contains(far));
}

TEST_F(FeatureSpaceOnX, Screenshot) {
  FeatureSpace fs(400, 400);
  fs.listener.SetRecord(1, SphereRecord(-60, 0, 0, 30));
  qzMANUALUNITMAPPING second = SphereRecord(60, 20, 10, 25);
  second.axes[0][0] = 45;
  fs.listener.SetRecord(2, second);
  fs.control.LoadUnitBoundaries();
  for (int i = 0; i < 300; ++i) {
    const float t = float(i) * 0.7f;
    const int unit = i % 3;
    const float pos[3] = {unit == 0 ? -60 + 20 * std::cos(t) : unit == 1 ? 60 + 35 * std::sin(t) : 80 * std::cos(t * 3),
                          20 * std::sin(t * 1.3f), 15 * std::cos(t * 0.9f)};
    fs.control.AddPoint(pos, unit == 2 ? 255 : 0);
  }
  fs.control.SetSelectedUnit(2);
  fs.control.OnFeatureKey(Qt::Key_G, false, false);
  fs.control.SetActiveFrame(true);
  fs.control.SetModifiersForTesting({false, true, false, false});
  fs.control.OnFeatureKey(Qt::Key_Z, false, false);  // right CTRL + Z: fit the points closely
  const QImage frame = Frame(fs.control);
  ASSERT_FALSE(frame.isNull());
  const QString path = QString(VELTRANE_TEST_DIR) + "/feature_space.png";
  EXPECT_TRUE(frame.save(path));
  // Unit 1's points (entry 58) and unit 2's (entry 59) both show, lit.
  int unitPixels = 0;
  for (int y = 0; y < frame.height(); y += 2)
    for (int x = 0; x < frame.width(); x += 2) unitPixels += At(frame, x, y) != Rgb(fs.host.colours.colors[48]);
  EXPECT_GT(unitPixels, 2000);
}

}  // namespace
}  // namespace display

int main(int argc, char** argv) {
  platform::ui::testing::TestApplication();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
