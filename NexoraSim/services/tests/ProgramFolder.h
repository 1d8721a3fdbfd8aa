#pragma once
// A test's own program folder with stand-in programs under the real programs' names,
// and what they recorded of their command lines.

#include "platform/kernel/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace nexora::testing {

class ProgramFolder {
 public:
  explicit ProgramFolder(const platform::testing::TestEnvironment& env)
      : folder_(env.folder() + "/bin"), record_(env.folder() + "/launched.txt"), gate_(env.folder() + "/gate") {
    mkdir(folder_.c_str(), 0700);
    setenv("STANDIN_RECORD", record_.c_str(), 1);
    unsetenv("STANDIN_GATE");
  }
  ~ProgramFolder() { unsetenv("STANDIN_GATE"); }

  const std::string& folder() const { return folder_; }

  void Install(const std::string& name) const {
    ASSERT_EQ(symlink(VELTRANE_TEST_DIR "/nexora_standin_tool", (folder_ + "/" + name).c_str()), 0);
  }
  // Stand-ins started from now on wait until OpenGate.
  void CloseGate() const { setenv("STANDIN_GATE", gate_.c_str(), 1); }
  void OpenGate() const { std::ofstream(gate_.c_str()) << "open"; }

  // For programs whose handle the test does not hold: waits until `count` starts are
  // recorded, a minute at most by the clock (a loaded machine may take long to start them).
  std::vector<std::string> AwaitLaunched(size_t count) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Launched().size() < count && std::chrono::steady_clock::now() < deadline) usleep(10000);
    return Launched();
  }

  // One line per start: the program's name and its arguments.
  std::vector<std::string> Launched() const {
    std::vector<std::string> lines;
    std::ifstream in(record_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  std::string folder_, record_, gate_;
};

// Blocks until the child has ended (its owner may have reaped it already).
inline void AwaitEnd(pid_t pid) {
  siginfo_t info{};
  int result;
  while ((result = waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT)) != 0 && errno == EINTR) {
  }
  ASSERT_TRUE(result == 0 || errno == ECHILD) << "not a child of the test";  // ECHILD: already reaped
}

}  // namespace nexora::testing
