/*
 * Forks a process, runs a function in it and brings the outcome back to the parent. One pipe byte
 * reports readiness, while waitpid delivers the exit status. status_ stays negative until the
 * child is reaped; waiting, polling, killing and destruction all depend on it.
 */
#include "instlib/testing/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace instlib::testing {
namespace {
int gReadyWriteFd = -1;  // in a child: where SignalReady writes
}

ChildProcess::ChildProcess(std::function<int()> body) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) std::abort();
  pid_ = fork();
  if (pid_ == 0) {
    close(fds[0]);
    gReadyWriteFd = fds[1];
    int result = 255;
    try {
      result = body();
    } catch (...) {
    }
    _exit(result);
  }
  // The parent gives up its write end so that WaitReady reads end of file, not an endless wait,
  // when the child exits without signalling.
  close(fds[1]);
  readyFd_ = fds[0];
}

ChildProcess::~ChildProcess() {
  if (status_ < 0 && pid_ > 0) {
    Kill(SIGKILL);
    Wait();
  }
  if (readyFd_ >= 0) close(readyFd_);
}

void ChildProcess::SignalReady() {
  char c = 1;
  if (gReadyWriteFd >= 0) (void)!write(gReadyWriteFd, &c, 1);
}

bool ChildProcess::WaitReady() {
  char c = 0;
  ssize_t got;
  do {
    got = read(readyFd_, &c, 1);
  } while (got < 0 && errno == EINTR);
  return got == 1;
}

int ChildProcess::Wait() {
  if (status_ >= 0) return status_;
  int raw = 0;
  while (waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
  }
  // A child ended by SIGKILL (9) gives 128 + 9 = 137.
  status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  return status_;
}

bool ChildProcess::Running() {
  if (status_ >= 0) return false;
  int raw = 0;
  if (waitpid(pid_, &raw, WNOHANG) != pid_) return true;
  status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  return false;
}

void ChildProcess::Kill(int signal) {
  // Once reaped, the pid may belong to another process, so no signal is sent.
  if (status_ < 0) kill(pid_, signal);
}

int RunInChild(std::function<int()> body) {
  ChildProcess child(std::move(body));
  return child.Wait();
}

}  // namespace instlib::testing
