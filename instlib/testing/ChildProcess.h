#pragma once
// A second real process for tests: a forked child that runs a function and exits with
// its result. The child shares nothing with the test but what it inherits at the fork
// (the environment of the test's TestEnvironment included); it must open instances
// itself. Children exit with _exit, so the test's own state is never torn down twice.
// A child reports through its exit status: test assertions inside the body are not
// seen by the parent.

#include <functional>
#include <sys/types.h>

namespace instlib::testing {

class ChildProcess {
 public:
  // Starts `body` in a child. Inside the body, SignalReady() tells the parent that the
  // child reached a point (WaitReady() returns then).
  explicit ChildProcess(std::function<int()> body);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // In the child: wakes the parent's WaitReady().
  static void SignalReady();
  // In the parent: waits until the child signalled; false when it ended first.
  bool WaitReady();
  // Exit status of the body (0..255), or 128 + signal number when killed.
  int Wait();
  // Whether the child still runs (once it has ended, Wait gives its status at once).
  bool Running();
  void Kill(int signal);
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int readyFd_ = -1;
  int status_ = -1;
};

// Runs `body` in a child and returns its exit status.
int RunInChild(std::function<int()> body);

}  // namespace instlib::testing
