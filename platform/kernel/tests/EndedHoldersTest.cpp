// What a process killed with SIGKILL leaves behind, and how the next one finds it: a held
// record outlives its holder and is taken over once, by one of many takers at a time; a
// lock file nobody holds goes, with what belongs to it; a socket of a process that is gone
// goes. What a running process holds is never touched.
#include "platform/kernel/HeldRecord.h"
#include "platform/kernel/Names.h"
#include "platform/kernel/ProcessLock.h"
#include "platform/kernel/WindowMessages.h"
#include "platform/kernel/testing/TestEnvironment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace ended_holders_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A forked child that runs `setUp`, tells the parent whether it succeeded and then waits
// to be killed.
class Holder {
 public:
  explicit Holder(const std::function<bool()>& setUp) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      const char ok = setUp() ? 1 : 0;
      (void)!write(ready[1], &ok, 1);
      for (;;) pause();
    }
    close(ready[1]);
    char ok = 0;
    ready_ = read(ready[0], &ok, 1) == 1 && ok == 1;
    close(ready[0]);
  }
  ~Holder() { Kill(); }
  bool Ready() const { return ready_; }
  pid_t Pid() const { return pid_; }
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  bool ready_ = false;
};

bool Exists(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

class EndedHolders : public ::testing::Test {
 protected:
  platform::testing::TestEnvironment env;
};

TEST_F(EndedHolders, ARecordOutlivesItsKilledHolderAndIsTakenOverOnceAmongManyTakers) {
  std::string path;
  Holder holder([] {
    static platform::HeldRecord record = platform::HeldRecord::Create("shares");
    return record && record.Write("two shares\n");
  });
  ASSERT_TRUE(holder.Ready());
  // This process's own record and the running holder's are nobody's to take over.
  platform::HeldRecord own = platform::HeldRecord::Create("shares");
  ASSERT_TRUE(own);
  ASSERT_TRUE(own.Write("one share\n"));
  std::vector<std::string> given;
  const auto collect = [&given](const std::string& text) { given.push_back(text); };
  EXPECT_EQ(platform::TakeOverRecordsOfEndedHolders("shares", collect), 0);
  EXPECT_EQ(platform::RuntimeEntries(".held").size(), 2u);

  holder.Kill();
  std::mutex lock;
  std::atomic<int> taken{0};
  std::vector<std::thread> takers;
  for (int t = 0; t < 8; ++t) {
    takers.emplace_back([&] {
      taken += platform::TakeOverRecordsOfEndedHolders("shares", [&](const std::string& text) {
        std::lock_guard guard(lock);
        given.push_back(text);
      });
    });
  }
  for (std::thread& taker : takers) taker.join();
  EXPECT_EQ(taken.load(), 1);
  EXPECT_THAT(given, ElementsAre("two shares\n"));
  EXPECT_THAT(platform::RuntimeEntries(".held"), ElementsAre(::testing::HasSubstr(std::to_string(getpid()))));

  // A holder that gives back by itself leaves nothing for anyone.
  own.Remove();
  EXPECT_THAT(platform::RuntimeEntries(".held"), IsEmpty());
}

TEST_F(EndedHolders, AForkedChildLetsGoOfAnInheritedRecordWithoutRemovingIt) {
  platform::HeldRecord record = platform::HeldRecord::Create("shares");
  ASSERT_TRUE(record);
  ASSERT_TRUE(record.Write("held\n"));
  const pid_t child = fork();
  if (child == 0) {
    record.Remove();
    _exit(0);
  }
  waitpid(child, nullptr, 0);
  EXPECT_TRUE(Exists(record.Path()));
  EXPECT_EQ(platform::TakeOverRecordsOfEndedHolders("shares", {}), 0);  // still held here
}

TEST_F(EndedHolders, AnUnheldLockGoesWithWhatBelongsToItAHeldOneStays) {
  Holder killed([] {
    static platform::ProcessLock lock = platform::ProcessLock::Acquire("qzRasterAppMutex");
    return lock.held();
  });
  Holder running([] {
    static platform::ProcessLock lock = platform::ProcessLock::Acquire("qzFileAppMutex");
    return lock.held();
  });
  ASSERT_TRUE(killed.Ready());
  ASSERT_TRUE(running.Ready());
  killed.Kill();
  EXPECT_TRUE(Exists(platform::LockFilePath("qzRasterAppMutex")));

  std::vector<std::string> companions;
  for (const std::string& name : platform::LockNames())
    platform::RemoveLockIfUnheld(name, [&companions, name] { companions.push_back(name); });
  EXPECT_THAT(companions, ElementsAre("qzRasterAppMutex"));
  EXPECT_THAT(platform::LockNames(), ElementsAre("qzFileAppMutex"));
  EXPECT_TRUE(platform::IsLockHeld("qzFileAppMutex"));
  // The lock can be had again at once.
  EXPECT_TRUE(platform::ProcessLock::Acquire("qzRasterAppMutex"));
}

TEST_F(EndedHolders, TheSocketAndWindowsOfAKilledProcessGoALiveOnesSocketStaysAndStillReceives) {
  const auto listen = [] {
    static platform::WindowMessageEndpoint endpoint;
    return endpoint.Open() && platform::RegisterTopLevelWindow(platform::WindowHandle(getpid()) << 32 | 1, "Raster");
  };
  Holder killed(listen);
  Holder running([] {
    static platform::WindowMessageEndpoint endpoint;
    return endpoint.Open();
  });
  ASSERT_TRUE(killed.Ready());
  ASSERT_TRUE(running.Ready());
  const std::string killedSocket = platform::WindowEndpointPath(killed.Pid());
  killed.Kill();
  ASSERT_TRUE(Exists(killedSocket));
  const std::string table = platform::RuntimeFolder() + "/" + platform::ObjectNamespace() + ".windows";
  ASSERT_TRUE(Exists(table));

  EXPECT_EQ(platform::RemoveEndpointsOfEndedProcesses(), 1);
  EXPECT_FALSE(Exists(killedSocket));
  EXPECT_FALSE(Exists(table));
  EXPECT_TRUE(Exists(platform::WindowEndpointPath(running.Pid())));
  EXPECT_TRUE(platform::PostWindowMessage(platform::WindowHandle(running.Pid()) << 32 | 1, 1124, 0, 0));
  EXPECT_EQ(platform::RemoveEndpointsOfEndedProcesses(), 0);
}

}  // namespace
}  // namespace ended_holders_test
