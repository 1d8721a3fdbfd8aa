#include "platform/kernel/Process.h"

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <spawn.h>
#include <system_error>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace platform {

// What the reaper tells the handle. The reaper keeps it alive beyond the handle.
struct ChildProcess::State {
  std::mutex mutex;
  std::condition_variable ended;
  std::optional<int> exitCode;
  bool reaper = true;  // false: no thread could be made; the handle polls
};

namespace {

int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Waits for the child to end, then reaps it under the state's lock, unless the handle
// has: while the lock is held the ended child is still a zombie, so its id cannot be
// another process's yet.
void Reap(pid_t pid, const std::shared_ptr<ChildProcess::State>& state) {
  siginfo_t info{};
  while (waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
  }
  std::lock_guard lock(state->mutex);
  if (state->exitCode) return;  // the handle reaped it first
  int status = 0;
  pid_t done;
  while ((done = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  state->exitCode = done == pid ? ExitCodeOf(status) : -1;  // -1: not ours to wait for
  state->ended.notify_all();
}

// Reaps the child if it has ended (at once, or once it ends when `block`). Under the
// state's lock.
void Poll(pid_t pid, ChildProcess::State& state, bool block) {
  while (!state.exitCode) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, block ? 0 : WNOHANG);
    if (done == 0) return;
    if (done == pid)
      state.exitCode = ExitCodeOf(status);
    else if (errno != EINTR)
      state.exitCode = -1;
  }
}

}  // namespace

ChildProcess::ChildProcess(pid_t pid) : pid_(pid), state_(std::make_shared<State>()) {
  try {
    std::thread([pid, state = state_] { Reap(pid, state); }).detach();
  } catch (const std::system_error&) {
    state_->reaper = false;
  }
}

ChildProcess::~ChildProcess() {
  if (state_->reaper || state_->exitCode) return;
  // Someone must wait for it, or it stays a zombie after it ends.
  try {
    std::thread([pid = pid_, state = state_] {
      std::lock_guard lock(state->mutex);
      Poll(pid, *state, true);
    }).detach();
  } catch (const std::system_error&) {
  }
}

bool ChildProcess::IsRunning() { return !ExitCode(); }

int ChildProcess::Wait() {
  std::unique_lock lock(state_->mutex);
  if (!state_->reaper) Poll(pid_, *state_, true);
  state_->ended.wait(lock, [this] { return state_->exitCode.has_value(); });
  return *state_->exitCode;
}

std::optional<int> ChildProcess::ExitCode() {
  std::lock_guard lock(state_->mutex);
  if (!state_->reaper) Poll(pid_, *state_, false);
  // Ended, and its reaper not yet through: it is reaped here (the reaper reaps under this
  // lock too, and only what nobody has reaped), so what has ended is never told running.
  if (!state_->exitCode && state_->reaper) Poll(pid_, *state_, false);
  return state_->exitCode;
}

bool ChildProcess::Terminate() {
  std::lock_guard lock(state_->mutex);
  return !state_->exitCode && kill(pid_, SIGTERM) == 0;
}

std::unique_ptr<ChildProcess> SpawnProgram(const std::string& absolutePath, const std::vector<std::string>& argv) {
  return SpawnProgram(absolutePath, argv, -1);
}

std::unique_ptr<ChildProcess> SpawnProgram(const std::string& absolutePath, const std::vector<std::string>& argv,
                                           int standardError) {
  if (absolutePath.empty() || absolutePath[0] != '/') {
    errno = ENOENT;
    return nullptr;
  }
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  if (args.empty()) args.push_back(const_cast<char*>(absolutePath.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (standardError >= 0 && standardError != STDERR_FILENO)
    posix_spawn_file_actions_adddup2(&actions, standardError, STDERR_FILENO);
  // Descriptors opened without close-on-exec (by a library we do not control) stay behind too.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = 0;
  const int result = posix_spawn(&pid, absolutePath.c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (result != 0) {
    errno = result;
    return nullptr;
  }
  return std::make_unique<ChildProcess>(pid);
}

}  // namespace platform
