#include "platform/kernel/CapturedOutput.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const std::string kRecorder = VELTRANE_TEST_DIR "/argv_recorder";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(Process, TheProgramGetsEachArgumentWholeAndNoInheritedDescriptor) {
  platform::testing::TestEnvironment env;
  const std::string record = env.folder() + "/argv.txt";
  setenv("ARGV_RECORD_FILE", record.c_str(), 1);
  const int leaked = open("/dev/null", O_RDONLY);  // deliberately without close-on-exec

  auto child = platform::SpawnProgram(kRecorder, {"Recorder", "--comment", "a \"quoted\" word; rm -rf ~", "$(id)"});
  ASSERT_TRUE(child);
  EXPECT_EQ(child->Wait(), 4);
  EXPECT_FALSE(child->IsRunning());
  EXPECT_EQ(ReadFile(record), "Recorder\n--comment\na \"quoted\" word; rm -rf ~\n$(id)\n");
  close(leaked);
}

// What a program writes on its standard error stays for the one that started it, line
// by line as it comes; a last line without its end is taken once the program has ended.
// A program that goes on writing after nobody reads any more (its starter has ended)
// writes on unhindered.
TEST(Process, AProgramsStandardErrorIsKeptForTheOneThatStartedIt) {
  platform::testing::TestEnvironment env;
  const std::string gate = env.folder() + "/gate";
  const std::string script = "printf 'one\\ntwo\\npart' >&2; "
                             "n=0; while [ ! -e '" + gate + "' ] && [ $n -lt 6000 ]; do sleep 0.01; n=$((n+1)); done; "
                             "printf ' of three\\n' >&2; head -c 1000000 /dev/zero >&2";
  auto capture = std::make_unique<platform::CapturedOutput>();
  ASSERT_GE(capture->Descriptor(), 0);
  auto child = platform::SpawnProgram("/bin/sh", {"sh", "-c", script}, capture->Descriptor());
  ASSERT_TRUE(child);
  std::vector<std::string> lines;
  for (int waited = 0; lines.size() < 2 && waited < 60000; waited += 10) {
    for (std::string& line : capture->TakeLines()) lines.push_back(std::move(line));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two"}));
  EXPECT_TRUE(capture->TakeLines().empty()) << "a line not ended yet is not taken";
  EXPECT_EQ(capture->TakeLines(true), std::vector<std::string>{"part"}) << "unless asked for";

  capture.reset();  // nobody reads any more
  std::ofstream(gate) << "open";
  EXPECT_EQ(child->Wait(), 0);
}

TEST(Process, OnlyAbsolutePathsAreStarted) {
  errno = 0;
  EXPECT_FALSE(platform::SpawnProgram("argv_recorder", {"argv_recorder"}));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(platform::SpawnProgram("/nonexistent/program", {"program"}));
}

TEST(Process, ARunningProgramCanBePolledAndTerminated) {
  auto child = platform::SpawnProgram("/bin/sleep", {"sleep", "30"});
  ASSERT_TRUE(child);
  EXPECT_TRUE(child->IsRunning());
  EXPECT_TRUE(child->Terminate());
  EXPECT_EQ(child->Wait(), 128 + SIGTERM);
  EXPECT_EQ(child->ExitCode(), 128 + SIGTERM);
}

// What /proc says of a process: its state letter ('Z' for a zombie), or 0 once it is gone.
char ProcessState(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), {});
  const size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? 0 : stat[close + 2];
}

bool GoneWithin(pid_t pid, int limitMs = 30000) {
  for (int waited = 0; waited < limitMs; waited += 10) {
    if (ProcessState(pid) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// A program that ends, by itself or killed, is reaped at once although nobody polls its
// handle; the handle still tells how it ended.
TEST(Process, AnEndedProgramIsReapedWithoutBeingPolled) {
  auto ends = platform::SpawnProgram("/bin/sh", {"sh", "-c", "exit 3"});
  auto killed = platform::SpawnProgram("/bin/sleep", {"sleep", "30"});
  ASSERT_TRUE(ends && killed);
  ASSERT_EQ(kill(killed->Pid(), SIGKILL), 0);
  EXPECT_TRUE(GoneWithin(ends->Pid())) << "state " << ProcessState(ends->Pid());
  EXPECT_TRUE(GoneWithin(killed->Pid())) << "state " << ProcessState(killed->Pid());
  EXPECT_EQ(ends->ExitCode(), 3);
  EXPECT_FALSE(killed->IsRunning());
  EXPECT_EQ(killed->Wait(), 128 + SIGKILL);
  EXPECT_FALSE(killed->Terminate()) << "nothing is signalled once it has been reaped";

  // A handle dropped while its program runs leaves no zombie either.
  pid_t dropped = 0;
  {
    auto child = platform::SpawnProgram("/bin/sleep", {"sleep", "30"});
    ASSERT_TRUE(child);
    dropped = child->Pid();
  }
  ASSERT_EQ(kill(dropped, SIGKILL), 0);
  EXPECT_TRUE(GoneWithin(dropped)) << "state " << ProcessState(dropped);
}

// The moment a program's end can be seen (it is a zombie, its reaper maybe not yet
// through), its handle says it has ended, with its code.
TEST(Process, AProgramThatHasEndedIsNotRunningBeforeItsReaperIsThrough) {
  for (int round = 0; round < 40; ++round) {
    auto child = platform::SpawnProgram("/bin/sh", {"sh", "-c", "exit 5"});
    ASSERT_TRUE(child);
    siginfo_t info{};
    while (waitid(P_PID, id_t(child->Pid()), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    EXPECT_EQ(child->ExitCode(), 5) << "round " << round;
  }
}

}  // namespace
