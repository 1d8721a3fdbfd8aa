// The real program with its real container and the test plug-in: the container runs beside
// it while it runs, and none is left once it has ended, however it ended.

#include "tavrelserver/tests/TavrelTestSupport.h"

#include "platform/kernel/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

namespace {

using tavreltest::Client;
using tavreltest::Program;

// The children of a process, from the kernel's list.
std::vector<pid_t> Children(pid_t parent) {
  std::ifstream in("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children");
  std::vector<pid_t> children;
  for (pid_t child; in >> child;) children.push_back(child);
  return children;
}

std::string ProgramName(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(in, name);
  return name;
}

bool Gone(pid_t pid, int ms = 20000) {
  for (int waited = 0; waited <= ms; waited += 10) {
    if (kill(pid, 0) != 0 && errno == ESRCH) return true;
    // A container whose parent died is reparented; once it has ended, its new parent
    // reaps it (a zombie left meanwhile counts as ended).
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');
    if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z') return true;
    tavreltest::SleepMs(10);
  }
  return false;
}

class PluginProgram : public ::testing::Test {
 protected:
  // Starts the program with the echo plug-in: its container's process id.
  pid_t StartWithContainer(Program& program) {
    for (int waited = 0; waited < 20000; waited += 20) {
      for (pid_t child : Children(program.pid()))
        if (ProgramName(child) == "capsulet") return child;
      tavreltest::SleepMs(20);
    }
    ADD_FAILURE() << program.Output();
    return -1;
  }
  std::vector<std::string> Arguments() {
    std::vector<std::string> arguments = client.NetworkOptions();
    arguments.insert(arguments.end(), {"-n", "--lockfile", "tavrel_plugin_program", "--audio", "none", "--plugins", "nspext_echo"});
    return arguments;
  }
  platform::testing::TestEnvironment env;
  Client client;
};

TEST_F(PluginProgram, ContainerEndsWithTheProgram) {
  for (const int how : {0, SIGTERM, SIGKILL}) {
    SCOPED_TRACE(how);
    Program program(env.folder(), Arguments());
    ASSERT_TRUE(program.started());
    const pid_t container = StartWithContainer(program);
    ASSERT_GT(container, 0);
    if (how == 0) {
      client.SendSystem(qzTYPE_SYSINFO_RUNLEVEL_SET, 80);
      EXPECT_EQ(program.Wait(), 0) << program.Output();
    } else {
      program.Signal(how);
      EXPECT_GE(program.Wait(), 0);
    }
    EXPECT_TRUE(Gone(container)) << program.Output();
    EXPECT_TRUE(env.SharedObjects().empty() || how == SIGKILL) << "the rings are removed with the container";
  }
}

}  // namespace
