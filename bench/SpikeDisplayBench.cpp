// Drawing cached spikes into a spike window, beside a plain polyline of the same points on
// the same canvas (the floor: what one Polyline per spike costs without the window's work).
#include "Single/display/CSpkDisp.h"
#include "Single/display/core/tests/FakeSpikeCache.h"
#include "platform/ui/testing/UiTest.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kSpikes = 1000;
constexpr int kLength = 48;

struct World {
  World() {
    // Qt chooses its platform plugin when the application object is created, so the variable has
    // to be set before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::ui::testing::TestApplication();
    // Spikes cycle through units 1 to 5, and each sine starts 0.25 rad after the previous one, so
    // neighbouring waveforms differ. Spike 7, for example, gets unit 1 + 7 % 5 = 3.
    for (int i = 0; i < 400; ++i)
      fake.Add(uint16_t(1 + i % 5), kLength, [&](int s) { return int(900 * std::sin((s + i) * 0.25)); });
    for (int u = 0; u < 6; ++u) pens[u] = CPen(PS_SOLID, 1, qzDefaultColorTable.colors[57 + u]);
    window.CreateEx(0, "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 200), nullptr, 0);
    window.SetColorTable(&qzDefaultColorTable);
    window.SetPens(pens, nullptr);
    window.SetScale(1000, 250);
    window.SetSpikeLength(kLength);
    // The window is handed a raw pointer while the fake keeps ownership. Declaring the fake before
    // the window means the cache is destroyed after it.
    window.SetSpikeCache(fake.cache.get());
  }
  display::testing::FakeSpikeCache fake;
  CPen pens[6];
  display::CSpkDisp window;
};

World& TheWorld() {
  // Built on first use and shared by the benchmarks below, so window settings changed by one
  // remain for the next.
  static World world;
  return world;
}

void BM_SpikeWindowDrawsCachedSpikes(benchmark::State& state) {
  World& world = TheWorld();
  CClientDC dc(&world.window);
  for (auto _ : state) {
    // 1000 draws over 400 cached spikes make two full passes and half of a third.
    for (int i = 0; i < kSpikes; ++i) {
      const qzPKT_SPIKE& spike = world.fake.cache->spikes[i % 400];
      world.window.DrawSpikeTo(&spike, spike.header.type, &dc);
    }
  }
  state.SetItemsProcessed(state.iterations() * kSpikes);
}
BENCHMARK(BM_SpikeWindowDrawsCachedSpikes)->Unit(benchmark::kMicrosecond);

void BM_PlainPolylineOfTheSamePoints(benchmark::State& state) {
  World& world = TheWorld();
  const display::ScalingGeometry& g = world.window.Geometry();
  const display::SpikeXScale& x = world.window.XScale();
  // Points are mapped ahead of the loop with the window's own scales, which leaves only pen
  // selection and line drawing in the timing.
  std::vector<std::vector<CPoint>> lines(400, std::vector<CPoint>(kLength));
  for (int s = 0; s < 400; ++s)
    for (int i = 0; i < kLength; ++i) lines[s][i] = CPoint(x.X(i), g.RowOf(world.fake.cache->spikes[s].wave[i]));
  CClientDC dc(&world.window);
  for (auto _ : state) {
    for (int i = 0; i < kSpikes; ++i) {
      dc.SelectObject(&world.pens[1 + i % 5]);
      dc.Polyline(lines[i % 400].data(), kLength);
    }
  }
  state.SetItemsProcessed(state.iterations() * kSpikes);
}
BENCHMARK(BM_PlainPolylineOfTheSamePoints)->Unit(benchmark::kMicrosecond);

// A whole repaint: erase, and the 400 cached spikes again.
void BM_SpikeWindowRepaintsItsCache(benchmark::State& state) {
  World& world = TheWorld();
  // RDW_UPDATENOW below makes the window paint before RedrawWindow returns, so the repaint falls
  // inside the timed iteration.
  world.window.m_nRedrawCount = 400;
  for (auto _ : state) world.window.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  state.SetItemsProcessed(state.iterations() * 400);
}
BENCHMARK(BM_SpikeWindowRepaintsItsCache)->Unit(benchmark::kMicrosecond);

}  // namespace
