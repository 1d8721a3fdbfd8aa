// The real program with its real container and the test plug-in: the container runs beside
// it while it runs, and none is left once it has ended, however it ended.

#include "tavrelserver/tests/TavrelTestSupport.h"

#include "platform/kernel/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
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

bool Gone(pid_t pid, int ms = tavreltest::kLimitMs) {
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
    for (int waited = 0; waited < tavreltest::kLimitMs; waited += 20) {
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

// Started as its README says, with no plug-in installed, the program says so once in plain
// words; with one, the container's echoes of remote requests stand on lines of their own.
TEST_F(PluginProgram, TheConsoleSaysOnceThatNoPlugInIsInstalledAndGivesEachMessageItsLine) {
  {
    std::vector<std::string> arguments = client.NetworkOptions();
    arguments.insert(arguments.end(), {"-n", "--lockfile", "tavrel_plugin_console", "--audio", "none"});
    Program program(env.folder(), arguments);
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.WaitForOutput("running without one")) << program.Output();
    client.SendSystem(qzTYPE_SYSINFO_RUNLEVEL_SET, 80);
    EXPECT_EQ(program.Wait(), 0);
    const std::string output = program.Output();
    EXPECT_EQ(output.find("Cannot load"), std::string::npos) << output;
    EXPECT_EQ(output.find("running without one"), output.rfind("running without one")) << output;
  }
  Program program(env.folder(), Arguments());
  ASSERT_TRUE(program.started());
  ASSERT_GT(StartWithContainer(program), 0);
  for (const char* text : {"lsPlugin", "statusPlugin"}) {
    qzPKT_LOG request{};
    request.header = tavreltest::AsRequest(request, qzTYPE_LOG_SET).header;
    request.header.dlen = qzLOG_DLEN;  // the last two bytes of the text do not travel
    request.mode = 7;
    snprintf(request.name, sizeof request.name, "%s", "Plugrunner");
    snprintf(request.desc, sizeof request.desc, "%s", text);
    // The container takes requests once its plug-in is loaded: asked again until it answers.
    bool echoed = false;
    for (int attempt = 0; attempt < 30 && !echoed; ++attempt) {
      client.SendBytes(&request, qzPacketBytes(request.header));
      echoed = program.WaitForOutput(std::string(": ") + text, 1000);
    }
    ASSERT_TRUE(echoed) << program.Output();
  }
  client.SendSystem(qzTYPE_SYSINFO_RUNLEVEL_SET, 80);
  EXPECT_EQ(program.Wait(), 0);
  const std::string output = program.Output();
  for (const char* text : {"lsPlugin", "statusPlugin"}) {
    const std::string echo = std::string(": ") + text;
    for (size_t at = output.find(echo); at != std::string::npos; at = output.find(echo, at + 1)) {
      // The front panel redraws its line after a carriage return, which a message then takes.
      const size_t lineStart = output.find_last_of("\r\n", at) + 1;
      EXPECT_EQ(output.compare(lineStart, 8, "Request "), 0) << output;
      EXPECT_EQ(output[at + echo.size()], '\n') << output;
    }
  }
}
}  // namespace
