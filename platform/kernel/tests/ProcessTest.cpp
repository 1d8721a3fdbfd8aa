#include "platform/kernel/Process.h"
#include "platform/kernel/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sstream>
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

}  // namespace
