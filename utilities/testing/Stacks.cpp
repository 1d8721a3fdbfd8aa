/*
 * Builds a text report on another process's threads for a failing test to print. The report starts
 * with what /proc gives for each thread; when an executable gdb is present, the backtraces it
 * prints on attaching to the process are filtered and appended. A debugger that cannot be started
 * adds no frames, so the /proc part still stands.
 */
#include "utilities/testing/Stacks.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

extern char** environ;

namespace utilities::testing {
namespace {

constexpr auto kDebuggerLimit = std::chrono::seconds(60);
constexpr size_t kMostLines = 400;

// Gives an empty string when the file cannot be opened or read, as when a thread ends between the
// listing and the read.
std::string FirstLine(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

// Each thread's name, state letter and the kernel function it waits in.
std::string ThreadStates(pid_t pid) {
  std::string told;
  std::error_code error;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    const std::string stat = FirstLine(task.path() / "stat");
    // A thread's name may itself hold parentheses, so the last ')' closes it: in "42 (a) b) S 1"
    // close is 8 and the state letter S is at 10.
    const size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 2 >= stat.size()) continue;
    told += "  thread " + task.path().filename().string() + " " + stat.substr(open, close - open + 1) + " " +
            stat[close + 2] + " in " + FirstLine(task.path() / "wchan") + "\n";
  }
  return told.empty() ? "  (it cannot be seen: it has ended)\n" : told;
}

// The debugger's lines that tell threads and frames, the first kMostLines of them.
std::string Frames(const std::string& output) {
  std::istringstream lines(output);
  std::string kept;
  size_t count = 0;
  for (std::string line; std::getline(lines, line) && count < kMostLines;) {
    if (line.rfind("Thread ", 0) != 0 && line.rfind("#", 0) != 0) continue;
    kept += "  " + line.substr(0, 240) + "\n";
    ++count;
  }
  return kept;
}

std::string DebuggerStacks(pid_t pid) {
  char path[] = "/tmp/stacks-XXXXXX";
  const int out = mkstemp(path);
  if (out < 0) return "";
  // The open descriptor keeps the nameless file alive until it is closed, so no return path has to
  // delete it.
  unlink(path);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out, STDERR_FILENO);
  const std::string process = std::to_string(pid);
  const char* argv[] = {"gdb", "-batch", "-nx", "-p", process.c_str(), "-ex", "thread apply all bt 30", nullptr};
  pid_t debugger = 0;
  const bool started =
      posix_spawn(&debugger, "/usr/bin/gdb", &actions, nullptr, const_cast<char**>(argv), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (!started) {
    close(out);
    return "";
  }
  const auto deadline = std::chrono::steady_clock::now() + kDebuggerLimit;
  // Polls so that the deadline can be checked; the second waitpid after the kill reaps the child.
  while (waitpid(debugger, nullptr, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(debugger, SIGKILL);
      waitpid(debugger, nullptr, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::string output;
  char buffer[65536];
  // The debugger's writes moved the file offset it shares with this descriptor, so pread names its
  // own position, starting at 0.
  for (ssize_t n; (n = pread(out, buffer, sizeof buffer, off_t(output.size()))) > 0;) output.append(buffer, size_t(n));
  close(out);
  return Frames(output);
}

}  // namespace

std::string Stacks(pid_t pid, const std::string& who) {
  std::string told = "\n" + who + " (process " + std::to_string(pid) + "), its threads:\n" + ThreadStates(pid);
  if (access("/usr/bin/gdb", X_OK) == 0) told += "its stacks:\n" + DebuggerStacks(pid);
  return told;
}

}  // namespace utilities::testing
