/*
 * Starts, observes and ends other processes for the end-to-end tests, mostly by polling: WaitFor
 * repeats a look at shared state or a process until it holds or a minute has passed.
 * StartMainProgram attaches this process with qzOpen, and the functions that read the
 * configuration, thresholds or workspace rely on that attachment until EndMainProgram closes it.
 * Stopping a process with SIGSTOP needs a matching SIGCONT, which RequestQueueHeldFull ties to a
 * scope.
 */
#include "utilities/testing/MainProgram.h"

#include "instlib/qzLib.h"
#include "instlib/qzXmtRing.h"
#include "platform/kernel/Atomics.h"
#include "platform/kernel/RunState.h"
#include "platform/kernel/WindowMessages.h"
#include "utilities/testing/Stacks.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace utilities::testing {

bool WaitFor(const std::function<bool()>& condition) {
  // A minute by the clock: a loaded two-core machine may take tens of seconds to start the
  // main program, and a look at the condition takes its own time there.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // The condition is tried before the clock, so it gets at least one look, and one that comes true
  // during a slow look still counts as success.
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
  // Still empty after a kill, so the caller can tell a forced end from an exit code.
  return status;
}

std::unique_ptr<platform::ChildProcess> StartProgram(const std::string& program,
                                                     const std::vector<std::string>& arguments,
                                                     const std::string& errorFile) {
  // The child inherits this process's standard error, so descriptor 2 is pointed at the file just
  // for the spawn and put back afterwards. The copy made by dup2 does not carry O_CLOEXEC, so it
  // survives the exec while the descriptor from open does not.
  const int saved = dup(STDERR_FILENO);
  if (!errorFile.empty()) {
    const int file = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    dup2(file, STDERR_FILENO);
    close(file);
  }
  // By convention the first argument is the program's own name; the caller's arguments follow it.
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  auto child = platform::SpawnProgram(std::string(VELTRANE_BIN_DIR "/") + program, argv);
  dup2(saved, STDERR_FILENO);
  close(saved);
  return child;
}

std::unique_ptr<platform::ChildProcess> StartMainProgram(const std::vector<std::string>& arguments) {
  auto nexora = StartProgram("Nexora", arguments);
  if (!nexora) return nullptr;
  // The open fails until the main program has created its instance, so it is retried. Each of the
  // two waits here has its own minute, and on a timeout the stacks are printed before the process
  // handle is given up.
  if (!WaitFor([] { return qzOpen(0, 0) == qzRESULT_OK; })) {
    const std::string told = Stacks(nexora->Pid(), "the main program, its instance not open");
    std::fprintf(stderr, "%s", told.c_str());
    return nullptr;
  }
  // An open instance is not enough: tests read channel records and look for the main window, so
  // the instrument state, processor record, channel count and window must all be there in the same
  // look.
  const bool running = WaitFor([] {
    return qzGetInstrumentState(1) == qzINSTRUMENT_RUNNING && qzIsRecordPresent(qzGetCfgBuffer(0)->procinfo[0]) &&
           qzGetTotalChanCount() > 0 && qzGetMainWindow() != 0;
  });
  if (!running) {
    const std::string told = Stacks(nexora->Pid(), "the main program, not running its instrument with a window");
    std::fprintf(stderr, "%s", told.c_str());
  }
  return running ? std::move(nexora) : nullptr;
}

void EndMainProgram(platform::ChildProcess& nexora) {
  // The exit is awaited before detaching, so this process stays attached while the main program
  // shuts down.
  kill(nexora.Pid(), SIGTERM);
  EXPECT_EQ(nexora.Wait(), 0);
  qzClose(0, 0);
}

namespace {
// Whether someone has the table of windows locked (this process looks without waiting).
bool WindowTableLocked() {
  const std::string path = platform::TopLevelWindowTablePath();
  const int table = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (table < 0) return false;
  // LOCK_NB makes flock fail with EWOULDBLOCK instead of waiting when another holder exists. A
  // table that cannot be opened counts as unlocked.
  const bool locked = ::flock(table, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(table);  // and the lock taken with it
  return locked;
}
}  // namespace

bool HoldStill(const platform::ChildProcess& program) { return HoldStill(program.Pid()); }

bool HoldStill(pid_t pid) {
  // The table is locked for a moment at a time: a few tries find the program outside it.
  constexpr int kTries = 100;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    // Zero or a negative pid would make kill signal a whole group of processes, hence the check
    // first. The table is looked at only after all threads have stopped, because a running thread
    // could still take the lock after the look.
    if (pid <= 0 || kill(pid, SIGSTOP) != 0 || !WaitFor([&] { return platform::EveryThreadStopped(pid); }))
      return false;
    if (!WindowTableLocked()) return true;
    kill(pid, SIGCONT);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

RequestQueueHeldFull::RequestQueueHeldFull(const platform::ChildProcess& nexora) : nexora_(nexora) {
  const qzSlotViews* views = qzGetSlotViews(0);
  if (!views || !HoldStill(nexora)) return;
  uint8_t* ring = views->xmtGlobal;
  // With the program stopped, its consumer cannot move the tail under this write. A head of 500
  // gives a tail of 501, which leaves the writers no room.
  const uint32_t head = platform::LoadAcquire(platform::WordAt(ring, qzXMT_HEAD));
  platform::StoreRelease(platform::WordAt(ring, qzXMT_TAIL), head + 1);
  held_ = true;
}

RequestQueueHeldFull::~RequestQueueHeldFull() { kill(nexora_.Pid(), SIGCONT); }

bool NoProgramOfOursRuns() {
  std::error_code error;
  // Linux lists children per thread that created them, so every thread's list is read. A child
  // that has ended but is not yet reaped still appears there, which is why its run state is asked
  // for. If the threads cannot be listed, the answer is false.
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    std::ifstream in(task.path() / "children");
    for (pid_t child; in >> child;) {
      platform::RunState state;
      if (platform::ReadProcessRunState(child, state) && !state.Ended()) return false;
    }
  }
  return !error;
}

bool RequestsAnswered(uint32_t sentinel) {
  int32_t level = 0;
  if (qzGetAinpSpikeThreshold(sentinel, &level) != qzRESULT_OK) return false;
  // A stored level of -100 is asked to become -101 and then -100; at -32000 the step goes up to
  // -31999 instead. Asking for the unchanged level alone would prove nothing, as the image would
  // match before the request was handled.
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
  // Entries are numbered from 1, and without a status buffer the loop does not run and the result
  // is empty.
  for (uint32_t n = 1; status && n <= 10; ++n) {
    uint32_t app = 0;
    if (qzGetWorkspaceWindow(status, n, &app, nullptr, nullptr, nullptr, nullptr, nullptr) == n && app == kind)
      entries.push_back(n);
  }
  return entries;
}

}  // namespace utilities::testing
