// What a process killed with SIGKILL leaves behind, and how the next one finds it: a held
// record outlives its holder and is taken over once, by one of many takers at a time, or
// adopted until its taker has given it back, and a long text is always found whole; a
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
#include <chrono>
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

// A holder killed at any moment while it replaces a long text leaves the old text or the
// new one whole, and nothing half made.
TEST_F(EndedHolders, ALongTextReplacedWhileItsHolderIsKilledIsFoundWholeOldOrNew) {
  const std::string first(300000, 'a');
  const std::string second = std::string(200000, 'b') + std::string(250000, 'c');
  for (int round = 0; round < 12; ++round) {
    int pipes[2];
    ASSERT_EQ(pipe(pipes), 0);
    const pid_t holder = fork();
    if (holder == 0) {
      close(pipes[0]);
      platform::HeldRecord record = platform::HeldRecord::Create("settings", first);
      const char ok = record ? 1 : 0;
      (void)!write(pipes[1], &ok, 1);
      for (int k = 0;; ++k) record.Replace(k % 2 == 0 ? second : first);
    }
    close(pipes[1]);
    char ok = 0;
    ASSERT_EQ(read(pipes[0], &ok, 1), 1);
    close(pipes[0]);
    ASSERT_EQ(ok, 1);
    // Somewhere in its replacing (a replacement takes about a millisecond).
    std::this_thread::sleep_for(std::chrono::microseconds(500 + 700 * round));
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);

    std::vector<std::string> found;
    EXPECT_EQ(platform::AdoptRecordsOfEndedHolders("settings",
                                                   [&](platform::HeldRecord& record, const std::string& text) {
                                                     found.push_back(text);
                                                     record.Remove();
                                                   }),
              1);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_TRUE(found[0] == first || found[0] == second) << "a text of " << found[0].size() << " bytes";
    EXPECT_THAT(platform::RuntimeEntries(".held"), IsEmpty());
    EXPECT_THAT(platform::RuntimeEntries(".making"), IsEmpty());
  }
}

// An adopted record is its taker's: while the taker holds it nobody else adopts it (its
// text is there to read), and when the taker dies before it gave back, the record goes to
// the next; one let go is adopted again, one removed is gone.
TEST_F(EndedHolders, AnAdoptedRecordGoesToTheNextTakerWhenItsTakerDiesBeforeGivingBack) {
  Holder holder([] {
    static platform::HeldRecord record = platform::HeldRecord::Create("settings", "the user's\n");
    return static_cast<bool>(record);
  });
  ASSERT_TRUE(holder.Ready());
  std::vector<std::string> held;
  const auto collect = [&held](const std::string& text) { held.push_back(text); };
  EXPECT_EQ(platform::AdoptRecordsOfEndedHolders("settings", {}, collect), 0);
  EXPECT_THAT(held, ElementsAre("the user's\n"));
  holder.Kill();

  Holder taker([] {
    int adopted = platform::AdoptRecordsOfEndedHolders("settings", [](platform::HeldRecord& record, const std::string&) {
      static platform::HeldRecord kept;
      kept = std::move(record);  // dies with it, never giving back
    });
    return adopted == 1;
  });
  ASSERT_TRUE(taker.Ready());
  held.clear();
  EXPECT_EQ(platform::AdoptRecordsOfEndedHolders("settings", {}, collect), 0);
  EXPECT_THAT(held, ElementsAre("the user's\n"));
  ASSERT_THAT(platform::RuntimeEntries(".held"), ElementsAre(::testing::HasSubstr(std::to_string(taker.Pid()))));
  taker.Kill();

  std::vector<std::string> adopted;
  EXPECT_EQ(platform::AdoptRecordsOfEndedHolders("settings",
                                                 [&](platform::HeldRecord& record, const std::string& text) {
                                                   adopted.push_back(text);
                                                   record.LetGo();  // could not give it back: for the next look
                                                 }),
            1);
  EXPECT_EQ(platform::AdoptRecordsOfEndedHolders("settings",
                                                 [&](platform::HeldRecord&, const std::string& text) {
                                                   adopted.push_back(text);  // left held: removed
                                                 }),
            1);
  EXPECT_THAT(adopted, ElementsAre("the user's\n", "the user's\n"));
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
