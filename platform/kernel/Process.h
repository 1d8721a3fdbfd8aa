#pragma once
// Starting other programs: by absolute path, with an argument vector, never through a
// shell or PATH. The child inherits no descriptor beyond standard input, output and error.

#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <sys/types.h>

namespace platform {

// A started program. Polling and waiting reap it; a handle dropped while the program
// still runs hands it to a reaper, so no started program is left a zombie.
class ChildProcess {
 public:
  explicit ChildProcess(pid_t pid) : pid_(pid) {}
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t Pid() const { return pid_; }
  // True while the program runs; reaps it once it has ended.
  bool IsRunning();
  // Blocks until the program ends; its exit code, or 128 + signal when it was killed.
  int Wait();
  // The exit code once the program has ended.
  std::optional<int> ExitCode();
  bool Terminate();

 private:
  void Record(int status);
  pid_t pid_;
  std::optional<int> exitCode_;
};

// Starts the program at an absolute path. argv[0] is the program's name as given by the
// caller. Nothing on failure, with errno set (ENOENT for a relative or missing path).
std::unique_ptr<ChildProcess> SpawnProgram(const std::string& absolutePath, const std::vector<std::string>& argv);

}  // namespace platform
