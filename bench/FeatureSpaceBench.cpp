// Frames per second of the feature space drawn by its render thread (run under an X
// display: bash scripts/with-xvfb.sh build/bench/bench_feature_space): 10,000 points with
// five unit ellipsoids, as spheres and as dots, beside an empty frame measured in the same run.

#include "Single/display/COpenGLControl.h"
#include "instlib/qzConfigImage.h"
#include "platform/ui/testing/UiTest.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QtCore/qnamespace.h>

#include <random>

namespace {

using display::COpenGLControl;

// Stands in for the control's owner: it answers only the boundary query, ignores every edit and
// reports -1 as the selected unit, so only drawing is left to measure.
class BenchOwner : public display::COpenGLListener {
 public:
  void OnZoomChanged(int, int) override {}
  void GetUnitBoundaries(int, qzMANUALUNITMAPPING out[5]) override {
    // Every slot is cleared first, so without boundaries all five stay at valid 0. Otherwise the
    // centers run along x from -160 (u = 0) to 160 (u = 4), and the diagonal axes measure 30, 35
    // and 40.
    for (int u = 0; u < 5; ++u) {
      out[u] = {};
      if (!withBoundaries) continue;
      out[u].valid = 1;
      out[u].center[0] = int16_t(-160 + 80 * u);
      for (int a = 0; a < 3; ++a) out[u].axes[a][a] = int16_t(30 + 5 * a);
    }
  }
  void GetNoiseBoundary(int, float*, float*, float*, float*) override {}
  void SetUnitBoundaries(int, const qzMANUALUNITMAPPING*) override {}
  void SetNoiseBoundary(int, const float*, const float*, const float*, const float*) override {}
  void DefineUnit(int, int) override {}
  void DeleteUnit(int, int) override {}
  int GetSelectedUnit(int) override { return -1; }
  bool withBoundaries = false;
};

struct Scene {
  explicit Scene(int points) {
    // Zero points also means no ellipsoids, which makes the empty frame truly empty.
    owner.withBoundaries = points > 0;
    host.CreateEx(0, "Bench", WS_POPUP | WS_VISIBLE, CRect(0, 0, 520, 520), nullptr, 0);
    control.m_pListener = &owner;
    control.SetColorTable(qzDefaultColorTable.colors);
    control.SetPointCaps(10000, 10000);
    control.CreateEx(0, nullptr, WS_CHILD | WS_VISIBLE, CRect(10, 10, 510, 510), &host, 1200);
    std::mt19937 random(1);
    std::normal_distribution<float> jitter(0.0f, 25.0f);
    // Point i joins cluster i % 5, around the same x as that unit's ellipsoid: i = 7 lies near x =
    // 0 as unit 3. The fixed seed gives every run the same cloud.
    for (int i = 0; i < points; ++i) {
      const float pos[3] = {-160.0f + 80.0f * float(i % 5) + jitter(random), jitter(random), jitter(random)};
      control.AddPoint(pos, i % 5 + 1);
    }
    control.LoadUnitBoundaries();
    // Draws one frame here, outside the timed loop.
    Frame();
  }
  // One frame drawn by the render thread, start to end.
  void Frame() {
    // The count is read before the redraw request; read afterwards, it could already include the
    // new frame, and the loop would wait for another.
    const uint32_t before = control.FramesDrawn();
    control.Redraw(0);
    while (control.FramesDrawn() == before) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  }
  // Declared before the control, so it is destroyed after it: the control holds a bare pointer to
  // it.
  BenchOwner owner;
  CWnd host;
  COpenGLControl control;
};

void Run(benchmark::State& state, int points, bool spheres) {
  platform::ui::testing::TestApplication();
  Scene scene(points);
  if (!scene.control.HasContext()) {
    state.SkipWithError("no OpenGL context (run under an X display)");
    return;
  }
  // Each run builds its own scene, so the key reaches a fresh control exactly once.
  if (!spheres) scene.control.OnFeatureKey(Qt::Key_S, false, false);
  for (auto _ : state) scene.Frame();
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_EmptyFrame(benchmark::State& state) { Run(state, 0, true); }
void BM_TenThousandSpheresFiveEllipsoids(benchmark::State& state) { Run(state, 10000, true); }
void BM_TenThousandDotsFiveEllipsoids(benchmark::State& state) { Run(state, 10000, false); }

// Wall time is used because the drawing happens on the render thread, whose work the main thread's
// processor time would miss; the fps rate follows the same clock.
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TenThousandSpheresFiveEllipsoids)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TenThousandDotsFiveEllipsoids)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
