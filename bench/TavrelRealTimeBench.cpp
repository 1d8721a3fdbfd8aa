// The emulator's own CPU while it plays 256 channels at real time, every stage on (spike
// extraction on every channel, all channels in the 30 kS/s group to a reading client),
// against its baseline in the same run: the same program and set played as fast as it can,
// which is the chain's own cost per sample with playback and sending. Both are measured
// from the process's CPU time (/proc) over the samples its clock advanced. Then the same
// real-time run under a flood of heavy requests, 1,000 a second (whole-configuration dumps,
// previews of every channel, sorting resets): how far the sample clock keeps its pace
// while the loop shares its passes with the requests, against the quiet real-time run. And
// the same real-time run while the data folder is listed, from the request to the listing's
// entry for a file of two million sections, which takes seconds to measure: how far the
// clock keeps its pace meanwhile, against the quiet real-time run.
//
// Counters: "cpu_per_30k_samples" (CPU seconds per 30,000 samples, i.e. per second of
// recording) and, for the real-time run, "core_share" (CPU seconds per wall second) and
// "x_of_unpaced" (its cost per sample over the unpaced run's); for a flood,
// "x_of_quiet_rate" (its samples per second over the quiet real-time run's); for the
// listing, "x_of_quiet_rate" and "listing_seconds". Another build
// of the program can be measured by naming it in TAVREL_BENCH_SERVER.

#include "tavrelserver/tests/RecordingWriter.h"
#include "tavrelserver/tests/TavrelTestSupport.h"

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

namespace {

using tavreltest::Client;
using tavreltest::Packet;
using tavreltest::Program;

constexpr int kChannels = 256;
constexpr double kWindowSeconds = 3.0;

const std::string& Folder() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/tavrel_realtime_bench.XXXXXX";
    const char* made = mkdtemp(pattern);
    return std::string(made ? made : "/tmp");
  }();
  return folder;
}

const std::string& Recording() {
  static const std::string path = tavreltest::WriteSignalRecording(Folder(), kChannels, 2);
  return path;
}

// A data folder holding one file of two million sections.
const std::string& ListedFolder() {
  static const std::string folder = [] {
    const std::string made = Folder() + "/listed";
    mkdir(made.c_str(), 0700);
    tavreltest::WriteManySections(made + "/many.ns5", 2000000);
    return made;
  }();
  return folder;
}

std::string ServerImage() {
  const char* other = getenv("TAVREL_BENCH_SERVER");
  return other && *other ? other : tavreltest::kServer;
}

// User and system CPU seconds of a process so far.
double CpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  unsigned long long user = 0, system = 0;
  for (int k = 3; k <= 15 && fields >> field; ++k) {
    if (k == 14) user = std::stoull(field);
    if (k == 15) system = std::stoull(field);
  }
  return double(user + system) / double(sysconf(_SC_CLK_TCK));
}

// The latest heartbeat's clock among the packets received, 0 when none came.
uint64_t LatestClock(Client& client) {
  uint64_t clock = 0;
  for (const Packet& p : client.Take())
    if (p.header.chid == qzCHID_CONFIG && p.header.type == qzTYPE_HEARTBEAT) clock = std::max(clock, p.header.time);
  return clock;
}

// Waits until heartbeats come and gives the newest clock (0 when none came in 20 s).
uint64_t WaitForClock(Client& client) {
  for (int waited = 0; waited < 20000; waited += 20) {
    if (const uint64_t clock = LatestClock(client)) return clock;
    tavreltest::SleepMs(20);
  }
  return 0;
}

struct Figures {
  double cpu = 0;
  double wall = 0;
  uint64_t samples = 0;
};

// Plays the set at `speed` (0: as fast as it can) with every channel in the 30 kS/s group,
// then measures over the window, asking for `flood` (when not 0) once a millisecond. With a
// data folder, it asks for the folder's listing instead and measures until its first entry.
Figures Play(const char* speed, uint16_t flood = 0, const std::string& dataFolder = {}) {
  Client client;
  std::vector<std::string> arguments = client.NetworkOptions();
  const std::string lock = "tavrel_realtime_bench_" + std::to_string(getpid());
  arguments.insert(arguments.end(), {"--lockfile", lock, "--audio", "none", "-A", Recording()});
  if (!dataFolder.empty()) arguments.insert(arguments.end(), {"--data-folder", dataFolder});
  Program program(Folder(), arguments, ServerImage());
  if (!program.WaitForOutput("TAVREL Startup")) return {};
  for (uint32_t chan = 1; chan <= kChannels; ++chan) {
    qzPKT_CHANINFO info{};
    info.chan = chan;
    info.smpgroup = 5;
    info.smpfilter = 0;
    client.Send(info, qzTYPE_CHANINFO_SAMPLING_SET);
  }
  if (WaitForClock(client) == 0) return {};
  if (strcmp(speed, "1") != 0) {  // the autostart plays at speed 1: a controller changes it
    qzPKT_TAVREL settings{};
    settings.mode = 0;
    settings.speed = float(atof(speed));
    client.Send(settings, qzTYPE_TAVREL_SET);
  }
  tavreltest::SleepMs(500);  // the requests are in
  Figures figures;
  const uint64_t clock0 = WaitForClock(client);
  const double cpu0 = CpuSeconds(program.pid());
  const auto start = std::chrono::steady_clock::now();
  // The clock goes back when the set loops: add the advances heartbeat by heartbeat.
  uint64_t last = clock0;
  bool listed = false;
  if (!dataFolder.empty()) {
    qzPKT_TAVREL list{};
    list.mode = 3;
    list.speed = 1.0f;
    client.Send(list, qzTYPE_TAVREL_SET);
  }
  const auto measuring = [&] {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return dataFolder.empty() ? seconds < kWindowSeconds : !listed && seconds < 300;
  };
  for (int n = 1; measuring(); ++n) {
    if (flood) {
      client.SendHeader(flood);
      std::this_thread::sleep_until(start + std::chrono::milliseconds(n));
    } else {
      tavreltest::SleepMs(2);
    }
    for (const Packet& p : client.Take()) {
      if (listed) break;  // what came after the entry is not the listing's time
      listed = p.header.type == qzTYPE_TAVREL_REPORT && p.As<qzPKT_TAVREL>().flags == 1;
      if (p.header.chid != qzCHID_CONFIG || p.header.type != qzTYPE_HEARTBEAT) continue;
      figures.samples += p.header.time > last ? p.header.time - last : p.header.time;
      last = p.header.time;
    }
  }
  figures.cpu = CpuSeconds(program.pid()) - cpu0;
  figures.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  client.SendSystem(qzTYPE_SYSINFO_RUNLEVEL_SET, 80);
  program.Wait();
  return figures;
}

double CostPer30k(const Figures& f) { return f.samples ? f.cpu / (double(f.samples) / 30000.0) : 0; }

double g_unpacedCost = 0;
double g_quietRate = 0;  // samples per second of the real-time run without requests

void BM_Unpaced(benchmark::State& state) {
  Figures figures;
  for (auto _ : state) figures = Play("0");
  g_unpacedCost = CostPer30k(figures);
  state.counters["cpu_per_30k_samples"] = g_unpacedCost;
  state.counters["samples_per_second"] = figures.wall > 0 ? double(figures.samples) / figures.wall : 0;
}
BENCHMARK(BM_Unpaced)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RealTime(benchmark::State& state) {
  Figures figures;
  for (auto _ : state) figures = Play("1");
  const double cost = CostPer30k(figures);
  state.counters["cpu_per_30k_samples"] = cost;
  state.counters["core_share"] = figures.wall > 0 ? figures.cpu / figures.wall : 0;
  g_quietRate = figures.wall > 0 ? double(figures.samples) / figures.wall : 0;
  state.counters["samples_per_second"] = g_quietRate;
  state.counters["x_of_unpaced"] = g_unpacedCost > 0 ? cost / g_unpacedCost : 0;
}
BENCHMARK(BM_RealTime)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Argument: the request type of the flood.
void BM_RealTimeUnderFlood(benchmark::State& state) {
  Figures figures;
  for (auto _ : state) figures = Play("1", uint16_t(state.range(0)));
  const double rate = figures.wall > 0 ? double(figures.samples) / figures.wall : 0;
  state.counters["samples_per_second"] = rate;
  state.counters["x_of_quiet_rate"] = g_quietRate > 0 ? rate / g_quietRate : 0;
  state.counters["cpu_per_30k_samples"] = CostPer30k(figures);
}
BENCHMARK(BM_RealTimeUnderFlood)
    ->ArgName("request")
    ->Arg(qzTYPE_CONFIG_ALL_REQUEST)
    ->Arg(qzTYPE_PREVIEW_ALL_REQUEST)
    ->Arg(qzTYPE_SS_RESET_SET)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_RealTimeWhileListing(benchmark::State& state) {
  Figures figures;
  for (auto _ : state) figures = Play("1", 0, ListedFolder());
  const double rate = figures.wall > 0 ? double(figures.samples) / figures.wall : 0;
  state.counters["samples_per_second"] = rate;
  state.counters["x_of_quiet_rate"] = g_quietRate > 0 ? rate / g_quietRate : 0;
  state.counters["listing_seconds"] = figures.wall;
  state.counters["cpu_per_30k_samples"] = CostPer30k(figures);
}
BENCHMARK(BM_RealTimeWhileListing)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
