// Drag-and-render stress of the feature space: the window thread adds points, drags a
// boundary's handle, orbits, dollies, draws lassos, loads boundaries and asks for
// clustering while the render thread draws, picks, fits and manipulates. Built also
// under ThreadSanitizer, which reports any access the locks do not order.

#include "Single/display/tests/FeatureSpaceTestHost.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/ui/testing/UiTest.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QtCore/qnamespace.h>

#include <random>
#include <thread>

namespace display {
namespace {

using platform::ui::testing::PumpUntil;
using platform::ui::testing::TestApplication;
using testing::FeatureSpace;
using testing::SphereRecord;

TEST(FeatureSpaceStress, DragsPointsAndBoundaryChangesWhileTheRenderThreadDraws) {
  TestApplication();
  platform::testing::TestEnvironment env;
  FeatureSpace fs;
  ASSERT_TRUE(fs.created);
  // Setting up Mesa is slow under the sanitizer: the stress starts with the context.
  ASSERT_TRUE(PumpUntil([&] { return fs.control.HasContext(); }, 120000));
  fs.listener.SetRecord(1, SphereRecord(0, 0, 0, 60));
  fs.listener.SetRecord(2, SphereRecord(100, 0, 0, 30));
  fs.control.LoadUnitBoundaries();
  fs.control.SetSelectedUnit(1);
  ClusterParameters parameters;
  parameters.groupCount = 2;
  parameters.minimumGroupSize = 3;
  fs.control.SetClusterParameters(parameters);

  std::mt19937 random(5);
  std::uniform_real_distribution<float> spread(-80.0f, 80.0f);
  auto pump = [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); };
  auto pause = [&] {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 22) pump();  // mouse moves count every 20 ms
  };
  COpenGLControl& c = fs.control;
  const uint32_t framesBefore = c.FramesDrawn();
  for (int round = 0; round < 6; ++round) {
    for (int i = 0; i < 100; ++i) {
      const float pos[3] = {spread(random), spread(random), spread(random)};
      c.AddPoint(pos, i % 7 == 0 ? 255 : int(i % 3));
    }
    // A handle drag: the press picks the handle at the centre, the moves manipulate.
    c.OnLButtonDown(0, CPoint(150, 150));
    for (int step = 1; step <= 4; ++step) {
      pause();
      c.OnMouseMove(MK_LBUTTON, CPoint(150 + 5 * step, 150 - 3 * step));
    }
    c.OnLButtonUp(0, CPoint(170, 138));
    // A lasso with the noise boundary selected.
    fs.listener.SetSelected(0);
    c.OnLButtonDown(MK_CONTROL, CPoint(60, 60));
    for (CPoint p : {CPoint(240, 60), CPoint(240, 240), CPoint(60, 240), CPoint(60, 70)}) {
      pause();
      c.OnMouseMove(MK_LBUTTON | MK_CONTROL, p);
    }
    c.OnLButtonUp(MK_CONTROL, CPoint(60, 70));
    c.SetSelectedUnit(1);
    // Orbit, dolly, keys, boundaries from the owner, clustering.
    c.OnLButtonDown(0, CPoint(10, 10));
    pause();
    c.OnMouseMove(MK_LBUTTON, CPoint(30, 20));
    c.OnLButtonUp(0, CPoint(30, 20));
    c.OnRButtonDown(0, CPoint(10, 10));
    pause();
    c.OnMouseMove(MK_RBUTTON, CPoint(12, 8));
    c.OnRButtonUp(0, CPoint(12, 8));
    for (int key : {Qt::Key_Plus, Qt::Key_S, Qt::Key_E, Qt::Key_G, Qt::Key_S, Qt::Key_W}) c.OnFeatureKey(key, false, false);
    c.LoadUnitBoundaries();
    c.RunClustering(round % 2 ? kClusterKMeans : kClusterDensity);
    c.SetBasisPending(round % 2);
    pump();
  }
  EXPECT_TRUE(PumpUntil([&] { return c.FramesDrawn() > framesBefore; }, 120000)) << c.FramesDrawn();
  fs.control.DestroyWindow();
  EXPECT_FALSE(fs.control.RenderThreadRunning());
}

}  // namespace
}  // namespace display

int main(int argc, char** argv) {
  platform::ui::testing::TestApplication();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
