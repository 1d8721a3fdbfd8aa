#include "bench/support/ProgramWorld.h"

#include "instlib/qzLib.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace bench {

bool WaitFor(const std::function<bool()>& condition, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

ProgramWorld::ProgramWorld() {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  nexora_ = platform::SpawnProgram(VELTRANE_BIN_DIR "/Nexora", {"Nexora"});
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  if (!nexora_) return;
  ready_ = WaitFor([] { return qzOpen(0, 0) == qzRESULT_OK; }, std::chrono::seconds(120)) &&
           WaitFor([] { return qzGetInstrumentState(1) == qzINSTRUMENT_RUNNING && qzGetTotalChanCount() > 0; },
                   std::chrono::seconds(120));
}

ProgramWorld::~ProgramWorld() {
  if (!nexora_) return;
  kill(nexora_->Pid(), SIGTERM);
  nexora_->Wait();
  qzClose(0, 0);
}

// Programs come from this build unless VELTRANE_BENCH_PROGRAMS names another build's
// folder of programs, so two builds can be compared in one session.
std::string ProgramFolder() {
  const char* other = getenv("VELTRANE_BENCH_PROGRAMS");
  return other && *other ? other : VELTRANE_BIN_DIR;
}

std::unique_ptr<platform::ChildProcess> StartProgram(const std::string& program,
                                                     const std::vector<std::string>& arguments) {
  const std::string path = program.front() == '/' ? program : ProgramFolder() + "/" + program;
  std::vector<std::string> argv{program.substr(program.rfind('/') + 1)};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return platform::SpawnProgram(path, argv);
}

void EndProgram(platform::ChildProcess& child) {
  kill(child.Pid(), SIGTERM);
  if (!WaitFor([&] { return !child.IsRunning(); }, std::chrono::seconds(30))) {
    kill(child.Pid(), SIGKILL);
    child.Wait();
  }
}

double CpuSeconds(pid_t pid) {
  // The process's own account (user and system time, fields 14 and 15 of its stat line):
  // it keeps the time of threads that have ended, which their own accounts lose with them.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  const std::string text((std::istreambuf_iterator<char>(stat)), {});
  const size_t close = text.rfind(')');  // the name in brackets may hold blanks
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 1));
  std::string field;
  unsigned long long user = 0, system = 0;
  for (int k = 3; k <= 15 && fields >> field; ++k) {
    if (k == 14) user = std::stoull(field);
    if (k == 15) system = std::stoull(field);
  }
  return double(user + system) / double(sysconf(_SC_CLK_TCK));
}

std::string OwnFolder() {
  char path[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  const std::string s(path, n > 0 ? size_t(n) : 0);
  return s.substr(0, s.rfind('/'));
}

}  // namespace bench
