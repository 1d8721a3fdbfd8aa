#include "platform/kernel/Process.h"

#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace platform {

ChildProcess::~ChildProcess() {
  if (exitCode_ || !IsRunning()) return;
  // Still running: someone must wait for it, or it stays a zombie after it ends.
  std::thread([pid = pid_] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

void ChildProcess::Record(int status) {
  if (WIFEXITED(status)) exitCode_ = WEXITSTATUS(status);
  else if (WIFSIGNALED(status)) exitCode_ = 128 + WTERMSIG(status);
}

bool ChildProcess::IsRunning() {
  if (exitCode_) return false;
  int status = 0;
  const pid_t done = waitpid(pid_, &status, WNOHANG);
  if (done == 0) return true;
  if (done == pid_) Record(status);
  else exitCode_ = -1;  // not our child any more: nothing left to wait for
  return false;
}

int ChildProcess::Wait() {
  while (!exitCode_) {
    int status = 0;
    const pid_t done = waitpid(pid_, &status, 0);
    if (done == pid_) Record(status);
    else if (errno != EINTR) exitCode_ = -1;
  }
  return *exitCode_;
}

std::optional<int> ChildProcess::ExitCode() {
  IsRunning();
  return exitCode_;
}

bool ChildProcess::Terminate() {
  return IsRunning() && kill(pid_, SIGTERM) == 0;
}

std::unique_ptr<ChildProcess> SpawnProgram(const std::string& absolutePath, const std::vector<std::string>& argv) {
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
