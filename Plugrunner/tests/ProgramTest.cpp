// The program as the desktop starts it: one copy on the whole machine, whatever the
// instance; a second copy ends at once and silently.
#include "platform/kernel/Process.h"
#include "platform/kernel/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

const std::string kProgram = VELTRANE_BIN_DIR "/Plugrunner";

bool LockExists(const std::string& folder) {
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error))
    if (entry.path().filename().string().find("qzPlugrunnerAppMutex") != std::string::npos) return true;
  return false;
}

TEST(PlugrunnerProgram, OneCopyRunsOnTheWholeMachine) {
  platform::testing::TestEnvironment env;
  auto first = platform::SpawnProgram(kProgram, {"Plugrunner", "--instance", "0"});
  ASSERT_TRUE(first);
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!LockExists(env.runtimeFolder()) && first->IsRunning() && std::chrono::steady_clock::now() < giveUp)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(first->IsRunning());

  auto second = platform::SpawnProgram(kProgram, {"Plugrunner", "--instance", "2"});
  ASSERT_TRUE(second);
  EXPECT_EQ(second->Wait(), 0);
  EXPECT_TRUE(first->IsRunning());
  first->Terminate();
  first->Wait();
}

}  // namespace
