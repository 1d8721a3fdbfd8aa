// The emulator's start: from spawning the program (no file, no sound device) to the first
// packet it sends, while a client asks for its run level every half millisecond; with the
// program's CPU time up to then ("cpu_ms"). Baseline: the same program asked only for its
// image size, which loads the same libraries and ends before any start work.

#include "tavrelserver/tests/TavrelTestSupport.h"

#include <benchmark/benchmark.h>

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const std::string& Folder() {
  static const std::string folder = [] {
    char name[] = "/tmp/tavrel_start_bench.XXXXXX";
    if (!mkdtemp(name)) std::abort();
    return std::string(name);
  }();
  return folder;
}

// User plus system time of a process so far, in milliseconds (from /proc/<pid>/stat).
double CpuMilliseconds(pid_t pid) {
  const std::string stat = tavreltest::ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t end = stat.rfind(')');
  if (end == std::string::npos) return 0;
  unsigned long user = 0, system = 0;
  // Fields after the name: state, then 10 numbers, then utime and stime.
  if (sscanf(stat.c_str() + end + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &user, &system) != 2)
    return 0;
  return 1000.0 * double(user + system) / double(sysconf(_SC_CLK_TCK));
}

void BM_ImageSizeOnly(benchmark::State& state) {
  for (auto _ : state) {
    const auto start = Clock::now();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    char name[] = "TavrelServer", option[] = "--memory-size";
    char* argv[] = {name, option, nullptr};
    pid_t pid = -1;
    int status = -1;
    if (posix_spawn(&pid, tavreltest::kServer.c_str(), &actions, nullptr, argv, environ) == 0) waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    if (status != 0) state.SkipWithError("the program did not end well");
  }
}
BENCHMARK(BM_ImageSizeOnly)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// Waits for any datagram on the client's socket, asking for the run level meanwhile.
bool AwaitFirstDatagram(int socket, uint16_t instPort, int timeoutMs) {
  qzPKT_SYSINFO ask{};
  ask.sysfreq = 30000;
  ask = tavreltest::AsRequest(ask, qzTYPE_SYSINFO_RUNLEVEL_SET);  // run level 0: a question only
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(instPort);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Clock::now() < deadline) {
    sendto(socket, &ask, sizeof ask, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    pollfd p{socket, POLLIN, 0};
    if (poll(&p, 1, 1) == 1) {  // wakes as soon as a datagram comes
      char buffer[65536];
      while (recv(socket, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
      }
      return true;
    }
  }
  return false;
}

void BM_FirstPacket(benchmark::State& state) {
  double cpu = 0;
  int counter = 0;
  for (auto _ : state) {
    const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
    const uint16_t instPort = tavreltest::FreeUdpPort();
    const std::string lock = "tavrel_start_bench_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
    const auto start = Clock::now();
    tavreltest::Program program(Folder(), {"-n", "--audio", "none", "--lockfile", lock, "--network",
                                           "inst=127.0.0.1:" + std::to_string(instPort), "--network",
                                           "bcast=127.0.0.1:" + std::to_string(ntohs(address.sin_port))});
    const bool answered = AwaitFirstDatagram(socket, instPort, 20000);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    cpu += CpuMilliseconds(program.pid());
    state.SetIterationTime(seconds);
    program.Signal(SIGTERM);
    program.Wait(20000);
    close(socket);
    if (!answered) state.SkipWithError("no packet came");
  }
  state.counters["cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FirstPacket)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
