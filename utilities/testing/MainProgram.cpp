#include "utilities/testing/MainProgram.h"

#include "instlib/qzLib.h"
#include "instlib/qzXmtRing.h"
#include "platform/kernel/Atomics.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace utilities::testing {

bool WaitFor(const std::function<bool()>& condition) {
  // A minute by the clock: a loaded two-core machine may take tens of seconds to start the
  // main program, and a look at the condition takes its own time there.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

std::optional<int> WaitForEnd(platform::ChildProcess& program, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (program.IsRunning()) {
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return program.ExitCode();
}

std::optional<int> WaitForEndOrKill(platform::ChildProcess& program, int timeoutMs,
                                    const std::function<void()>& beforeKill) {
  const std::optional<int> status = WaitForEnd(program, timeoutMs);
  if (!status) {
    if (beforeKill) beforeKill();
    ::kill(program.Pid(), SIGKILL);
    program.Wait();
  }
  return status;
}

std::unique_ptr<platform::ChildProcess> StartProgram(const std::string& program,
                                                     const std::vector<std::string>& arguments,
                                                     const std::string& errorFile) {
  const int saved = dup(STDERR_FILENO);
  if (!errorFile.empty()) {
    const int file = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    dup2(file, STDERR_FILENO);
    close(file);
  }
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  auto child = platform::SpawnProgram(std::string(VELTRANE_BIN_DIR "/") + program, argv);
  dup2(saved, STDERR_FILENO);
  close(saved);
  return child;
}

std::unique_ptr<platform::ChildProcess> StartMainProgram(const std::vector<std::string>& arguments) {
  auto nexora = StartProgram("Nexora", arguments);
  if (!nexora || !WaitFor([] { return qzOpen(0, 0) == qzRESULT_OK; })) return nullptr;
  const bool running = WaitFor([] {
    return qzGetInstrumentState(1) == qzINSTRUMENT_RUNNING && qzIsRecordPresent(qzGetCfgBuffer(0)->procinfo[0]) &&
           qzGetTotalChanCount() > 0 && qzGetMainWindow() != 0;
  });
  return running ? std::move(nexora) : nullptr;
}

void EndMainProgram(platform::ChildProcess& nexora) {
  kill(nexora.Pid(), SIGTERM);
  EXPECT_EQ(nexora.Wait(), 0);
  qzClose(0, 0);
}

namespace {
// The state letter of a process or thread from its stat file ('T' stopped, 'Z' ended and
// not yet reaped), 0 when it is gone.
char StateIn(const std::filesystem::path& statFile) {
  std::ifstream in(statFile);
  std::string stat;
  std::getline(in, stat);
  const size_t name = stat.rfind(')');
  return name == std::string::npos || name + 2 >= stat.size() ? 0 : stat[name + 2];
}

// Whether every thread of the process is stopped by a signal, as /proc tells it.
bool EveryThreadStopped(pid_t pid) {
  std::error_code error;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  bool any = false;
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    if (StateIn(task.path() / "stat") != 'T') return false;
    any = true;
  }
  return any && !error;
}
}  // namespace

bool HoldStill(const platform::ChildProcess& program) { return HoldStill(program.Pid()); }

bool HoldStill(pid_t pid) {
  return pid > 0 && kill(pid, SIGSTOP) == 0 && WaitFor([&] { return EveryThreadStopped(pid); });
}

RequestQueueHeldFull::RequestQueueHeldFull(const platform::ChildProcess& nexora) : nexora_(nexora) {
  const qzSlotViews* views = qzGetSlotViews(0);
  if (!views || !HoldStill(nexora)) return;
  uint8_t* ring = views->xmtGlobal;
  const uint32_t head = platform::LoadAcquire(platform::WordAt(ring, qzXMT_HEAD));
  platform::StoreRelease(platform::WordAt(ring, qzXMT_TAIL), head + 1);
  held_ = true;
}

RequestQueueHeldFull::~RequestQueueHeldFull() { kill(nexora_.Pid(), SIGCONT); }

bool NoProgramOfOursRuns() {
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    std::ifstream in(task.path() / "children");
    for (pid_t child; in >> child;) {
      const char state = StateIn("/proc/" + std::to_string(child) + "/stat");
      if (state != 0 && state != 'Z') return false;
    }
  }
  return !error;
}

bool RequestsAnswered(uint32_t sentinel) {
  int32_t level = 0;
  if (qzGetAinpSpikeThreshold(sentinel, &level) != qzRESULT_OK) return false;
  for (const int32_t asked : {level > -32000 ? level - 1 : level + 1, level}) {
    if (qzSetAinpSpikeThreshold(sentinel, asked) != qzRESULT_OK) return false;
    if (!WaitFor([&] {
          int32_t stored = 0;
          return qzGetAinpSpikeThreshold(sentinel, &stored) == qzRESULT_OK && stored == asked;
        }))
      return false;
  }
  return true;
}

std::vector<uint32_t> WorkspaceEntriesOf(uint32_t kind) {
  std::vector<uint32_t> entries;
  const qzSTATUSBUFF* status = qzGetStatusBuffer(0);
  for (uint32_t n = 1; status && n <= 10; ++n) {
    uint32_t app = 0;
    if (qzGetWorkspaceWindow(status, n, &app, nullptr, nullptr, nullptr, nullptr, nullptr) == n && app == kind)
      entries.push_back(n);
  }
  return entries;
}

}  // namespace utilities::testing
