// Spike-shaped one-pixel polylines through a device context, beside the same polylines
// drawn straight with every segment stepped pixel by pixel (the baseline the short
// segments' patterns replace).
#include "platform/ui/Ui.h"
#include "platform/ui/detail/ThinLines.h"
#include "platform/ui/testing/UiTest.h"

#include <benchmark/benchmark.h>

#include <QImage>

#include <cmath>
#include <vector>

namespace {

constexpr int kSpikes = 400;
constexpr int kLength = 48;

// The platform variable must be set before TestApplication() runs, since Qt picks its platform
// plugin when the application object is constructed.
struct Canvas {
  Canvas() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::ui::testing::TestApplication();
    image.fill(Qt::black);
  }
  QImage image{400, 200, QImage::Format_RGB32};
};

// Built on the first call and shared by the benchmarks here; it is blackened only then, so later
// runs draw over earlier spikes.
Canvas& TheCanvas() {
  static Canvas canvas;
  return canvas;
}

// Spikes `step` pixels a sample apart, of differing heights, across the canvas.
std::vector<std::vector<CPoint>> Spikes(int step) {
  std::vector<std::vector<CPoint>> spikes(kSpikes, std::vector<CPoint>(kLength));
  for (int s = 0; s < kSpikes; ++s)
    for (int i = 0; i < kLength; ++i) {
      // The height factor runs from 30 to 89, so y stays within 11 to 189 of the 200 rows. Spike
      // 59 starts at sin(0.9) * 89 = 69.7, giving y = 169.
      const double wave = std::sin((i + s % 7) * 0.3) * std::exp(-0.05 * i) * (30 + s % 60);
      spikes[s][i] = CPoint(5 + i * step, 100 + int(wave));
    }
  return spikes;
}

void BM_ThinPolylinesThroughTheDeviceContext(benchmark::State& state) {
  Canvas& canvas = TheCanvas();
  const auto spikes = Spikes(int(state.range(0)));
  // Declared before dc, so the pen outlives the context it is selected into.
  CPen pen(PS_SOLID, 1, RGB(0, 255, 0));
  CDC dc(&canvas.image);
  dc.SelectObject(&pen);
  for (auto _ : state)
    for (const auto& spike : spikes) dc.Polyline(spike.data(), kLength);
  state.SetItemsProcessed(state.iterations() * kSpikes);
}
// The argument is the step: 47 segments span 47, 94 or 376 pixels, the last ending at x = 381 of
// 400.
BENCHMARK(BM_ThinPolylinesThroughTheDeviceContext)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMicrosecond);

// Taking the drawer as a template argument gives both forms the same loop, without pen or device
// context.
template <bool (*Draw)(QImage&, QRgb, const CPoint*, const DWORD*, int, CRect&)>
void DrawSpikes(benchmark::State& state) {
  Canvas& canvas = TheCanvas();
  const auto spikes = Spikes(int(state.range(0)));
  const DWORD counts[] = {kLength};
  CRect reach;
  for (auto _ : state)
    for (const auto& spike : spikes) Draw(canvas.image, 0xFF00FF00u, spike.data(), counts, 1, reach);
  state.SetItemsProcessed(state.iterations() * kSpikes);
}

void BM_ThinPolylinesFromPatterns(benchmark::State& state) {
  DrawSpikes<platform::ui::detail::DrawThinPolylines>(state);
}
BENCHMARK(BM_ThinPolylinesFromPatterns)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMicrosecond);

void BM_ThinPolylinesSteppedBaseline(benchmark::State& state) {
  DrawSpikes<platform::ui::detail::DrawThinPolylinesStepped>(state);
}
BENCHMARK(BM_ThinPolylinesSteppedBaseline)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMicrosecond);

}  // namespace
