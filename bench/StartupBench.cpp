// Time from a program's start to its first window on the X display, beside an empty Qt
// window started the same way in the same run (run under an X display:
// xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench_startup). Nexora runs
// headless on its simulated instrument in a private namespace, so each program attaches
// to a live instance as on a desktop. A window counts when the X server maps a top-level
// window whose _NET_WM_PID is the started program; the program is then ended as the
// desktop ends it (SIGTERM) and waited for before the next start. Beside the wall time,
// cpu_ms is the processor time the program used up to that window.

#include "instlib/qzLib.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/testing/TestEnvironment.h"

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::string OwnFolder() {
  char path[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  std::string s(path, n > 0 ? size_t(n) : 0);
  return s.substr(0, s.rfind('/'));
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::seconds limit) {
  const auto end = Clock::now() + limit;
  while (Clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// The X server's reports of top-level windows being mapped.
class MapWatch {
 public:
  MapWatch() {
    x_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x_)) return;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(x_)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x_, root_, XCB_CW_EVENT_MASK, &mask);
    const char name[] = "_NET_WM_PID";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(x_, xcb_intern_atom(x_, 0, strlen(name), name), nullptr);
    if (atom) pidAtom_ = atom->atom;
    free(atom);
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

// A private namespace with Nexora running in it, offscreen; the programs open their
// windows on the X display.
class World {
 public:
  World() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    nexora_ = platform::SpawnProgram(VELTRANE_BIN_DIR "/Nexora", {"Nexora"});
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    if (!nexora_) return;
    ready_ = WaitFor([] { return qzOpen(0, 0) == qzRESULT_OK; }, std::chrono::seconds(120)) &&
             WaitFor([] { return qzGetInstrumentState(1) == qzINSTRUMENT_RUNNING && qzGetTotalChanCount() > 0; },
                     std::chrono::seconds(120));
  }
  ~World() {
    if (!nexora_) return;
    kill(nexora_->Pid(), SIGTERM);
    nexora_->Wait();
    qzClose(0, 0);
  }
  bool Ready() const { return ready_ && watch_.Ok(); }
  MapWatch& Watch() { return watch_; }

 private:
  platform::testing::TestEnvironment env_;
  MapWatch watch_;
  std::unique_ptr<platform::ChildProcess> nexora_;
  bool ready_ = false;
};

World& TheWorld() {
  static World world;
  return world;
}

// Nanoseconds the process has run on a processor so far, all its threads together.
double CpuSeconds(pid_t pid) {
  double total = 0;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  if (DIR* dir = opendir(tasks.c_str())) {
    while (dirent* entry = readdir(dir)) {
      if (entry->d_name[0] == '.') continue;
      std::ifstream stat(tasks + "/" + entry->d_name + "/schedstat");
      double ns = 0;
      if (stat >> ns) total += ns;
    }
    closedir(dir);
  }
  return total / 1e9;
}

// As the desktop ends it; one that has not ended after a while is killed.
void End(platform::ChildProcess& child) {
  kill(child.Pid(), SIGTERM);
  if (!WaitFor([&] { return !child.IsRunning(); }, std::chrono::seconds(30))) {
    kill(child.Pid(), SIGKILL);
    child.Wait();
  }
}

void Start(benchmark::State& state, const std::string& path, const std::vector<std::string>& argv) {
  World& world = TheWorld();
  if (!world.Ready()) {
    state.SkipWithError("no instance or no X display (run under xvfb-run)");
    return;
  }
  double cpu = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    auto child = platform::SpawnProgram(path, argv);
    if (!child || !world.Watch().WaitForWindowOf(child->Pid(), std::chrono::seconds(60))) {
      state.SkipWithError("no window");
      if (child) kill(child->Pid(), SIGKILL);
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    cpu += CpuSeconds(child->Pid());
    End(*child);
  }
  // The program's own processor time up to its first window, which a loaded machine
  // stretches less than the wall time.
  state.counters["cpu_ms"] = benchmark::Counter(1000.0 * cpu / double(state.iterations()));
}

void BM_EmptyQtWindow(benchmark::State& state) { Start(state, OwnFolder() + "/bench_empty_window", {"Empty"}); }

void BM_Program(benchmark::State& state, const char* program, std::vector<std::string> arguments) {
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  Start(state, std::string(VELTRANE_BIN_DIR "/") + program, argv);
}

void Configure(benchmark::internal::Benchmark* b) { b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5); }

BENCHMARK(BM_EmptyQtWindow)->Apply(Configure);
BENCHMARK_CAPTURE(BM_Program, Oscilloscope, "Oscilloscope", {})->Apply(Configure);
BENCHMARK_CAPTURE(BM_Program, Panel, "Panel", {})->Apply(Configure);
BENCHMARK_CAPTURE(BM_Program, Single, "Single", {"1", "--instance", "0"})->Apply(Configure);
BENCHMARK_CAPTURE(BM_Program, Raster, "Raster", {})->Apply(Configure);
BENCHMARK_CAPTURE(BM_Program, NTrode, "NTrode", {"1", "--instance", "0"})->Apply(Configure);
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
