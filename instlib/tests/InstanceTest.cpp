// Opening and closing an instance's shared memory, between real processes.
#include "instlib/qzInstance.h"
#include "instlib/qzRecRing.h"
#include "instlib/qzXmtRing.h"
#include "instlib/qzRings.h"
#include "instlib/testing/TestInstance.h"
#include "platform/kernel/Names.h"
#include "platform/kernel/SharedMemory.h"
#include "instlib/testing/ChildProcess.h"
#include "platform/kernel/Atomics.h"
#include "platform/kernel/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using instlib::testing::ChildProcess;
using instlib::testing::RunInChild;
using platform::WordAt;

uint32_t Word(const uint8_t* base, size_t offset) { return *WordAt(base, offset); }

// Closes whatever a test left open, so one failure does not spoil the next test.
class Instance : public ::testing::Test {
 protected:
  void TearDown() override {
    for (unsigned i = 0; i < qzMAX_INSTANCES; ++i) qzClose(1, i);
  }
  platform::testing::TestEnvironment env;
};

TEST_F(Instance, CreateCommitsWhatProgramsWriteWithoutAskingNotTheWholeRings) {
  ASSERT_EQ(qzOpen(1, 0), 0);
  // Whole mappings would be ~967 MiB. Committed at once: the image, the status buffer
  // and the spike cache (~68 MiB), the rings' headers and first chunks (4 MiB).
  const uint64_t committed = env.CommittedBytes();
  EXPECT_GT(committed, (68u << 20) + (3u << 20));
  EXPECT_LT(committed, 80u << 20);
  EXPECT_EQ(env.CommittedBytes("qzSPKbuffer"), (qzSPK_BUFFER_BYTES + 4095) / 4096 * 4096);
  EXPECT_LT(env.CommittedBytes("qzRECbuffer"), 3u << 20);

  const qzSlotViews* v = qzGetSlotViews(0);
  ASSERT_NE(v, nullptr);
  EXPECT_TRUE(v->creator);
  EXPECT_EQ(Word(v->cfg, 0), qzRUNNING_MARKER);
  EXPECT_EQ(Word(v->xmtGlobal, qzXMT_LENGTH), 72600002u);
  EXPECT_EQ(Word(v->xmtGlobal, qzXMT_LAST_START), 72585481u);
  EXPECT_EQ(Word(v->xmtLocal, qzXMT_LENGTH), 29040002u);
  EXPECT_EQ(Word(v->xmtLocal, qzXMT_LAST_START), 29025481u);
  EXPECT_EQ(Word(v->rec, qzREC_WRITTEN), 0u);
  EXPECT_EQ(env.SharedObjects().size(), 7u);
  struct stat st {};
  ASSERT_EQ(stat(("/dev/shm/" + env.objectNamespace() + ".qzRECbuffer").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, static_cast<off_t>(qzREC_BUFFER_BYTES));
}

TEST_F(Instance, ResultCodesOfOpenAndClose) {
  EXPECT_EQ(qzOpen(1, 4), qzRESULT_BAD_INSTANCE);
  EXPECT_EQ(qzClose(1, 4), qzRESULT_BAD_INSTANCE);
  EXPECT_EQ(qzOpen(0, 0), qzRESULT_NO_MAIN_PROGRAM);
  EXPECT_EQ(qzGetSlotViews(0), nullptr);
  ASSERT_EQ(qzOpen(1, 0), 0);
  EXPECT_EQ(qzOpen(1, 0), qzRESULT_MUTEX);  // a second creator, even in the same process
  EXPECT_EQ(RunInChild([] { return qzOpen(1, 0); }), qzRESULT_MUTEX);
  // Only suffixed names are looked for: instance 1 is not running.
  EXPECT_EQ(RunInChild([] { return qzOpen(0, 1); }), qzRESULT_NO_MAIN_PROGRAM);
  EXPECT_EQ(qzOpen(0, 1), qzRESULT_NO_MAIN_PROGRAM);
  // ... and the failed attach left instance 0 usable.
  ASSERT_NE(qzGetSlotViews(0), nullptr);
  EXPECT_EQ(Word(qzGetSlotViews(0)->cfg, 0), qzRUNNING_MARKER);

}

// Opening an instance this process holds open already takes no second slot: one close
// frees it, and the four slots stay for four instances.
TEST_F(Instance, OpeningAnOpenInstanceAgainTakesNoSecondSlot) {
  ASSERT_EQ(qzOpen(1, 0), 0);
  const qzSlotViews* views = qzGetSlotViews(0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(qzOpen(0, 0), 0);
  EXPECT_EQ(qzGetSlotViews(0), views);
  EXPECT_TRUE(views->creator);
  for (unsigned instance : {1u, 2u, 3u}) EXPECT_EQ(qzOpen(1, instance), 0) << instance;
  EXPECT_EQ(qzClose(1, 0), 0);
  EXPECT_EQ(qzGetSlotViews(0), nullptr);
  EXPECT_EQ(env.SharedObjects().size(), 21u);  // instance 0's objects are gone
  EXPECT_EQ(RunInChild([] {
              // A client attached twice closes once, and its slot is free again.
              if (qzOpen(0, 1) != 0 || qzOpen(0, 1) != 0) return 1;
              qzClose(0, 1);
              if (qzGetSlotViews(1) != nullptr) return 2;
              for (unsigned instance : {1u, 2u, 3u})
                if (qzOpen(0, instance) != 0) return 3;
              return 0;
            }),
            0);
}

TEST_F(Instance, AnAttachedProcessSharesTheObjectsAndReachesItsOnlyInstanceWithAnyNumber) {
  ASSERT_EQ(qzOpen(1, 2), 0);
  const qzSlotViews* creator = qzGetSlotViews(2);
  ASSERT_NE(creator, nullptr);
  *WordAt(creator->cfg, 8) = 0x12345678;
  const int result = RunInChild([] {
    if (qzOpen(0, 2) != 0) return 1;
    const qzSlotViews* v = qzGetSlotViews(0);  // instance 0 was never opened: it reaches 2
    if (!v || v != qzGetSlotViews(2) || v->creator) return 2;
    if (*WordAt(v->cfg, 8) != 0x12345678 || *WordAt(v->cfg, 0) != qzRUNNING_MARKER) return 3;
    *WordAt(v->status, 6084) = 77;  // the status buffer is writable for everyone
    qzClose(1, 2);                  // a client that claims to be the creator changes nothing
    return qzGetSlotViews(2) == nullptr ? 0 : 4;
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Word(creator->status, 6084), 77u);
  EXPECT_EQ(Word(creator->cfg, 0), qzRUNNING_MARKER);
  EXPECT_EQ(env.SharedObjects().size(), 7u);
}

TEST_F(Instance, AttachedViewsOfTheReceiveRingAndImageAreReadOnly) {
  ASSERT_EQ(qzOpen(1, 0), 0);
  for (size_t which : {0, 1}) {
    const int result = RunInChild([which] {
      signal(SIGSEGV, SIG_DFL);
      if (qzOpen(0, 0) != 0) return 1;
      const qzSlotViews* v = qzGetSlotViews(0);
      (which == 0 ? v->rec : v->cfg)[100] = 1;
      return 0;
    });
    EXPECT_EQ(result, 128 + SIGSEGV) << which;
  }
}

TEST_F(Instance, ClosingAnotherInstanceNumberLeavesTheOpenSlotAlone) {
  ASSERT_EQ(qzOpen(1, 1), 0);  // slot 0 holds instance 1
  EXPECT_EQ(qzClose(1, 3), 0);
  EXPECT_EQ(qzClose(1, 0), 0);
  ASSERT_NE(qzGetSlotViews(1), nullptr);
  EXPECT_EQ(Word(qzGetSlotViews(1)->cfg, 0), qzRUNNING_MARKER);
  EXPECT_EQ(qzClose(1, 1), 0);
  EXPECT_EQ(qzGetSlotViews(1), nullptr);
  EXPECT_EQ(qzGetSlotViews(0), nullptr);
}

TEST_F(Instance, CreatorCloseClearsTheMarkerBeforeItGoesAndLeavesNothingBehind) {
  ASSERT_EQ(qzOpen(1, 0), 0);
  ChildProcess client([] {
    if (qzOpen(0, 0) != 0) return 1;
    const uint8_t* cfg = qzGetSlotViews(0)->cfg;
    ChildProcess::SignalReady();
    // The client's view outlives the creator: it sees the marker cleared.
    while (platform::LoadAcquire(WordAt(cfg, 0)) != 0) usleep(1000);
    return 0;
  });
  ASSERT_TRUE(client.WaitReady());
  EXPECT_EQ(qzClose(1, 0), 0);
  EXPECT_EQ(client.Wait(), 0);
  EXPECT_TRUE(env.SharedObjects().empty());
  EXPECT_EQ(qzOpen(0, 0), qzRESULT_NO_MAIN_PROGRAM);
  EXPECT_EQ(qzOpen(1, 0), 0);  // and a new creator can start
}

TEST_F(Instance, AfterTheCreatorIsKilledANewCreatorStartsOnFreshObjects) {
  ChildProcess creator([] {
    if (qzOpen(1, 3) != 0) return 1;
    *WordAt(qzGetSlotViews(3)->status, 6084) = 55;
    ChildProcess::SignalReady();
    pause();
    return 0;
  });
  ASSERT_TRUE(creator.WaitReady());
  creator.Kill(SIGKILL);
  EXPECT_EQ(creator.Wait(), 128 + SIGKILL);
  EXPECT_EQ(env.SharedObjects().size(), 7u);  // left behind by the dead creator
  EXPECT_EQ(qzOpen(0, 3), qzRESULT_NO_MAIN_PROGRAM);
  ASSERT_EQ(qzOpen(1, 3), 0);
  EXPECT_EQ(Word(qzGetSlotViews(3)->status, 6084), 0u);
}

TEST_F(Instance, AFailedCreationReleasesWhatItCreated) {
  // A folder squatting on the configuration image's name cannot be removed or replaced.
  const std::string squatter = "/dev/shm/" + env.objectNamespace() + ".qzCFGbuffer";
  ASSERT_EQ(mkdir(squatter.c_str(), 0700), 0);
  EXPECT_EQ(qzOpen(1, 0), qzRESULT_CFG_BUFFER);
  EXPECT_EQ(env.SharedObjects(), std::vector<std::string>{"qzCFGbuffer"});
  EXPECT_EQ(qzGetSlotViews(0), nullptr);
  EXPECT_EQ(RunInChild([] { return qzCheckMutex("qzSharedDataMutex"); }), qzRESULT_NO_MAIN_PROGRAM);
  rmdir(squatter.c_str());
  EXPECT_EQ(qzOpen(1, 0), 0);
}

TEST_F(Instance, NamedMutexes) {
  EXPECT_EQ(qzCheckMutex(nullptr), qzRESULT_MUTEX);
  EXPECT_EQ(qzCheckMutex("qzTavrelMutex"), qzRESULT_NO_MAIN_PROGRAM);
  int handle = 0;
  ASSERT_EQ(qzCreateMutex("qzTavrelMutex", &handle), 0);
  EXPECT_EQ(RunInChild([] { return qzCheckMutex("qzTavrelMutex"); }), 0);
  int second = 0;
  EXPECT_EQ(qzCreateMutex("qzTavrelMutex", &second), qzRESULT_MUTEX);
  EXPECT_EQ(qzCloseMutex("qzTavrelMutex", &handle), 0);
  EXPECT_EQ(handle, 0);
  EXPECT_EQ(qzCloseMutex("qzTavrelMutex", &handle), qzRESULT_MUTEX);
  EXPECT_EQ(qzCheckMutex("qzTavrelMutex"), qzRESULT_NO_MAIN_PROGRAM);
}

// Runs `body` in a child process as another user (uid and gid 65533) whose runtime
// folder is `runtime` (made over to that user); the test's namespace stays. Its result,
// or -1 when this process cannot change user (it is not root).
int RunAsOtherUser(const std::string& runtime, const std::function<int()>& body) {
  if (getuid() != 0) return -1;
  if (chown(runtime.c_str(), 65533, 65533) != 0) return -2;
  return RunInChild([&] {
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    if (setgid(65533) != 0 || setuid(65533) != 0) return 100;
    return body();
  });
}

// Another user who makes the instance's names first (in the shared /dev/shm, or where
// the user's runtime folder goes when it lies in /tmp) cannot keep the user's main
// program from starting, nor its programs from attaching. Here this process (root) is
// the other user.
TEST_F(Instance, NamesMadeFirstByAnotherUserDoNotStopTheInstance) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  auto squatted = platform::SharedMapping::Create("qzRECbuffer", 4096);
  ASSERT_TRUE(squatted);
  const std::string runtime = env.folder() + "-victim";
  ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
  const int result = RunAsOtherUser(runtime, [] {
    if (qzOpen(1, 0) != 0) return 1;
    const int client = RunInChild([] {
      if (qzOpen(0, 0) != 0) return 1;
      auto p = instlib::testing::MakePacket(0x8000, 0xE5, 2, {42});
      return qzSendLocalPacket(instlib::testing::Header(p), 0);
    });
    const qzPKT_HEADER* taken = qzTakeLocalPacket(0);
    const bool through = taken && taken->dlen == 2;
    qzClose(1, 0);
    return client != 0 ? 2 : through ? 0 : 3;
  });
  EXPECT_EQ(result, 0) << "1 the creation failed, 2 no client could attach, 3 nothing went through";
  EXPECT_TRUE(platform::SharedMemoryExists("qzRECbuffer"));  // the other user's object is left alone

  const std::string runtime2 = env.folder() + "-victim2";
  ASSERT_EQ(mkdir(runtime2.c_str(), 0700), 0);
  ASSERT_EQ(mkdir((runtime2 + "/veltrane").c_str(), 0777), 0);
  const int result2 = RunAsOtherUser(runtime2, [&] {
    if (qzOpen(1, 2) != 0) return 1;
    const bool attached = RunInChild([] { return qzOpen(0, 2); }) == 0;
    return !attached ? 2 : platform::RuntimeFolder() == runtime2 + "/veltrane-1" ? 0 : 3;
  });
  EXPECT_EQ(result2, 0) << "1 the creation failed, 2 no client could attach, 3 not the next folder";
  std::filesystem::remove_all(runtime);
  std::filesystem::remove_all(runtime2);
}

}  // namespace
