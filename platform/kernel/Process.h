#pragma once
// Starting other programs: by absolute path, with an argument vector, never through a
// shell or PATH. The child inherits no descriptor beyond standard input, output and error.

#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <sys/types.h>

namespace platform {

// A started program. A reaper thread of its own waits for it from the start and reaps it
// the moment it ends, whether anyone polls it or not, so no started program is ever left a
// zombie; its exit code is kept for the handle.
class ChildProcess {
 public:
  // Starts the reaper of `pid`, a child of this process that nobody else waits for.
  explicit ChildProcess(pid_t pid);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t Pid() const { return pid_; }
  // True while the program runs.
  bool IsRunning();
  // Blocks until the program ends; its exit code, or 128 + signal when it was killed.
  int Wait();
  // The exit code once the program has ended.
  std::optional<int> ExitCode();
  // SIGTERM while it runs (never to a process that took over its id after it was reaped).
  bool Terminate();

  struct State;

 private:
  pid_t pid_;
  std::shared_ptr<State> state_;
};

// Starts the program at an absolute path. argv[0] is the program's name as given by the
// caller. Nothing on failure, with errno set (ENOENT for a relative or missing path).
std::unique_ptr<ChildProcess> SpawnProgram(const std::string& absolutePath, const std::vector<std::string>& argv);
// The same with the program's standard error on `standardError`, a descriptor of this
// process (its own standard error when negative).
std::unique_ptr<ChildProcess> SpawnProgram(const std::string& absolutePath, const std::vector<std::string>& argv,
                                           int standardError);

}  // namespace platform
