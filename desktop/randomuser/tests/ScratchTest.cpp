#include "desktop/randomuser/Scratch.h"

#include "platform/kernel/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace randomuser {
namespace {

namespace fs = std::filesystem;

int WaitForEnd(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (std::chrono::steady_clock::now() < deadline) {
    if (const std::optional<int> status = Ended(pid)) return *status;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}

// This process takes over the orphans of what it starts while it lives, and no longer after.
struct OrphansAdopted {
  OrphansAdopted() { AdoptOrphans(); }
  ~OrphansAdopted() { prctl(PR_SET_CHILD_SUBREAPER, 0, 0, 0, 0); }
};

// A program started for the random user, and every program it starts in turn, writes below
// the folders it was given and nowhere else: what it writes elsewhere is refused.
TEST(RandomUserScratch, WritesOutsideTheScratchFolderAreRefused) {
  if (!CanConfineWrites()) GTEST_SKIP() << "this kernel confines no writes (no Landlock)";
  platform::testing::TestEnvironment env;
  const std::string scratch = env.folder() + "/scratch";
  const std::string outside = env.folder() + "/outside";
  fs::create_directories(scratch);
  fs::create_directories(outside);
  const std::string script = "echo in > " + scratch + "/written; echo out > " + outside +
                             "/written; /bin/sh -c 'echo child > " + outside + "/by-child; echo child > " + scratch +
                             "/by-child'; mkdir " + outside + "/folder; rm -f " + outside + "/kept";
  std::ofstream(outside + "/kept") << "kept";
  const auto pid = Start("/bin/sh", {"-c", script}, scratch + "/errors", "offscreen", {scratch});
  ASSERT_TRUE(pid);
  WaitForEnd(*pid);
  EXPECT_TRUE(fs::exists(scratch + "/written"));
  EXPECT_TRUE(fs::exists(scratch + "/by-child"));
  EXPECT_FALSE(fs::exists(outside + "/written"));
  EXPECT_FALSE(fs::exists(outside + "/by-child"));
  EXPECT_FALSE(fs::exists(outside + "/folder"));
  EXPECT_TRUE(fs::exists(outside + "/kept"));
}

// The status of an end as the report tells it: the exit code, or the signal.
TEST(RandomUserScratch, TellsHowAProgramEnded) {
  platform::testing::TestEnvironment env;
  struct EndCase {
    const char* script;
    int status;
    int signal;
  };
  for (const EndCase& c : {EndCase{"exit 0", 0, 0}, EndCase{"exit 3", 3, 0}, EndCase{"kill -SEGV $$", 128 + SIGSEGV, SIGSEGV},
                           EndCase{"kill -TERM $$", 128 + SIGTERM, SIGTERM}}) {
    const auto pid = Start("/bin/sh", {"-c", c.script}, env.folder() + "/errors", "offscreen", {env.folder()});
    ASSERT_TRUE(pid);
    const int status = WaitForEnd(*pid);
    EXPECT_EQ(status, c.status) << c.script;
    EXPECT_EQ(SignalOf(status), c.signal) << c.script;
  }
}

// What a program left running as it ended (a program it started) is ended with it at the end
// of the run, and named.
TEST(RandomUserScratch, EndsWhatTheProgramsLeftRunning) {
  platform::testing::TestEnvironment env;
  OrphansAdopted adopted;
  const std::string marker = env.folder() + "/started";
  const auto pid = Start("/bin/sh", {"-c", "sleep 1000 & touch " + marker + "; exit 0"}, env.folder() + "/errors",
                         "offscreen", {env.folder()});
  ASSERT_TRUE(pid);
  EXPECT_EQ(WaitForEnd(*pid), 0);
  ASSERT_TRUE(fs::exists(marker));
  const std::vector<std::string> ended = EndEveryDescendant(30000);
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended.front().rfind("sleep (", 0), 0u) << ended.front();
  EXPECT_TRUE(EndEveryDescendant(30000).empty());
}

}  // namespace
}  // namespace randomuser
