#pragma once
// What the benchmarks that run whole programs share: a private namespace with Nexora
// running headless on its simulated instrument, this process attached to it, and the
// start, end and processor time of programs started beside it.

#include "platform/kernel/Process.h"
#include "platform/kernel/testing/TestEnvironment.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace bench {

// Polls `condition` until it holds or `limit` passes.
bool WaitFor(const std::function<bool()>& condition, std::chrono::seconds limit);

class ProgramWorld {
 public:
  ProgramWorld();
  ~ProgramWorld();
  bool Ready() const { return ready_; }

 private:
  platform::testing::TestEnvironment env_;
  std::unique_ptr<platform::ChildProcess> nexora_;
  bool ready_ = false;
};

// The folder the programs are started from: build/bin, or VELTRANE_BENCH_PROGRAMS.
std::string ProgramFolder();
// A program of ProgramFolder() (or an absolute path) started with its arguments; argv[0] is
// its name. Programs open their windows on the X display (QT_QPA_PLATFORM=xcb).
std::unique_ptr<platform::ChildProcess> StartProgram(const std::string& program,
                                                     const std::vector<std::string>& arguments = {});
// As the desktop ends it (SIGTERM); one that has not ended after a while is killed.
void EndProgram(platform::ChildProcess& child);
// Seconds the process has run on a processor so far, all its threads together, those that
// have ended included (in clock ticks: hundredths of a second).
double CpuSeconds(pid_t pid);
// The folder of this benchmark program.
std::string OwnFolder();

}  // namespace bench
