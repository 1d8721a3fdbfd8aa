// Time from a program's start to its first window on the X display, beside an empty Qt
// window started the same way in the same run (run under an X display:
// bash scripts/with-xvfb.sh build/bench/bench_startup). Nexora runs
// headless on its simulated instrument in a private namespace, so each program attaches
// to a live instance as on a desktop. A window counts when the X server maps a top-level
// window whose _NET_WM_PID is the started program; the program is then ended as the
// desktop ends it (SIGTERM) and waited for before the next start. Beside the wall time,
// cpu_ms is the processor time the program used up to that window. To compare two builds
// in one session, VELTRANE_BENCH_PROGRAMS=<other build>/bin starts the other build's
// programs (Nexora and the empty window stay this build's).

#include "bench/support/ProgramWorld.h"
#include "instlib/qzLib.h"
#include "platform/ui/detail/XcbAtom.h"

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The X server's reports of top-level windows being mapped.
class MapWatch {
 public:
  MapWatch() {
    x_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x_)) return;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(x_)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x_, root_, XCB_CW_EVENT_MASK, &mask);
    pidAtom_ = platform::ui::detail::XcbAtom(x_, "_NET_WM_PID");
    xcb_flush(x_);
    ok_ = pidAtom_ != XCB_ATOM_NONE;
  }
  ~MapWatch() { xcb_disconnect(x_); }
  bool Ok() const { return ok_; }

  // Waits until a window of `pid` is mapped; false after `limit`.
  bool WaitForWindowOf(pid_t pid, std::chrono::seconds limit) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
      while (xcb_generic_event_t* event = xcb_poll_for_event(x_)) {
        const bool mapped = (event->response_type & 0x7F) == XCB_MAP_NOTIFY;
        const xcb_window_t window = mapped ? reinterpret_cast<xcb_map_notify_event_t*>(event)->window : 0;
        free(event);
        if (mapped && PidOf(window) == pid) return true;
      }
      pollfd fd{xcb_get_file_descriptor(x_), POLLIN, 0};
      poll(&fd, 1, 50);
    }
    return false;
  }

 private:
  pid_t PidOf(xcb_window_t window) {
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(x_, xcb_get_property(x_, 0, window, pidAtom_, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    pid_t pid = 0;
    if (reply && xcb_get_property_value_length(reply) == 4)
      pid = pid_t(*static_cast<uint32_t*>(xcb_get_property_value(reply)));
    free(reply);
    return pid;
  }

  xcb_connection_t* x_ = nullptr;
  xcb_window_t root_ = 0;
  xcb_atom_t pidAtom_ = XCB_ATOM_NONE;
  bool ok_ = false;
};

// Nexora beside the programs, and the X server's reports.
class World {
 public:
  bool Ready() const { return programs_.Ready() && watch_.Ok(); }
  MapWatch& Watch() { return watch_; }

 private:
  bench::ProgramWorld programs_;
  MapWatch watch_;
};

World& TheWorld() {
  static World world;
  return world;
}

void Start(benchmark::State& state, const std::string& program, const std::vector<std::string>& arguments) {
  World& world = TheWorld();
  if (!world.Ready()) {
    state.SkipWithError("no instance or no X display (run under scripts/with-xvfb.sh)");
    return;
  }
  double cpu = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    auto child = bench::StartProgram(program, arguments);
    if (!child || !world.Watch().WaitForWindowOf(child->Pid(), std::chrono::seconds(60))) {
      state.SkipWithError("no window");
      if (child) kill(child->Pid(), SIGKILL);
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    cpu += bench::CpuSeconds(child->Pid());
    bench::EndProgram(*child);
  }
  // The program's own processor time up to its first window, which a loaded machine
  // stretches less than the wall time.
  state.counters["cpu_ms"] = benchmark::Counter(1000.0 * cpu / double(state.iterations()));
}

void BM_EmptyQtWindow(benchmark::State& state) { Start(state, bench::OwnFolder() + "/bench_empty_window", {}); }

void BM_Program(benchmark::State& state, const char* program, std::vector<std::string> arguments) {
  Start(state, program, arguments);
}

// NTrode on a tetrode shows its six feature-space plots: channels 5 to 8 join n-trode 5
// (the instrument's n-trodes start with one site each) before its first start.
bool MakeTetrode() {
  constexpr uint32_t kNTrode = 5;
  for (uint32_t chan = 5; chan <= 8; ++chan)
    if (qzSetChanNTrodeGroup(chan, kNTrode) != qzRESULT_OK) return false;
  const auto isTetrode = [] {
    uint16_t sites = 0;
    return qzGetNTrodeInfo(kNTrode, nullptr, nullptr, &sites, nullptr, nullptr) == qzRESULT_OK && sites == 4;
  };
  return bench::WaitFor(isTetrode, std::chrono::seconds(60));
}

void BM_NTrodeTetrode(benchmark::State& state) {
  if (TheWorld().Ready() && !MakeTetrode()) {
    state.SkipWithError("n-trode 5 did not become a tetrode");
    return;
  }
  Start(state, "NTrode", {"5", "--instance", "0"});
}

void Configure(benchmark::internal::Benchmark* b) { b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5); }

BENCHMARK(BM_EmptyQtWindow)->Apply(Configure);
BENCHMARK_CAPTURE(BM_Program, Oscilloscope, "Oscilloscope", {})->Apply(Configure);
BENCHMARK_CAPTURE(BM_Program, Panel, "Panel", {})->Apply(Configure);
BENCHMARK_CAPTURE(BM_Program, Single, "Single", {"1", "--instance", "0"})->Apply(Configure);
BENCHMARK_CAPTURE(BM_Program, Raster, "Raster", {})->Apply(Configure);
BENCHMARK_CAPTURE(BM_Program, NTrode, "NTrode", {"1", "--instance", "0"})->Apply(Configure);
BENCHMARK(BM_NTrodeTetrode)->Apply(Configure);
BENCHMARK_CAPTURE(BM_Program, Heatgrid, "Heatgrid", {})->Apply(Configure);
BENCHMARK_CAPTURE(BM_Program, Ohmsweep, "Ohmsweep", {})->Apply(Configure);
BENCHMARK_CAPTURE(BM_Program, Crosstalk, "Crosstalk", {})->Apply(Configure);
BENCHMARK_CAPTURE(BM_Program, Clarimeter, "Clarimeter", {})->Apply(Configure);
BENCHMARK_CAPTURE(BM_Program, Modulation, "Modulation", {})->Apply(Configure);
BENCHMARK_CAPTURE(BM_Program, Rigtree, "Rigtree", {})->Apply(Configure);
BENCHMARK_CAPTURE(BM_Program, Levelgate, "Levelgate", {})->Apply(Configure);
BENCHMARK_CAPTURE(BM_Program, Pinwriter, "Pinwriter", {})->Apply(Configure);
BENCHMARK_CAPTURE(BM_Program, Linewarden, "Linewarden", {})->Apply(Configure);
BENCHMARK_CAPTURE(BM_Program, Pinwarden, "Pinwarden", {})->Apply(Configure);
BENCHMARK_CAPTURE(BM_Program, File, "File", {})->Apply(Configure);
BENCHMARK_CAPTURE(BM_Program, TavrelGUI, "TavrelGUI", {})->Apply(Configure);
BENCHMARK_CAPTURE(BM_Program, Plugrunner, "Plugrunner", {})->Apply(Configure);

}  // namespace
