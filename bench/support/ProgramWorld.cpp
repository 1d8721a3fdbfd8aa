#include "bench/support/ProgramWorld.h"

#include "instlib/qzLib.h"

#include <dirent.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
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

std::string OwnFolder() {
  char path[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  const std::string s(path, n > 0 ? size_t(n) : 0);
  return s.substr(0, s.rfind('/'));
}

}  // namespace bench
