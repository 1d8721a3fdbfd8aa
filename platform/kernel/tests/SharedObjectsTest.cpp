// Shared memory, process locks and events, exercised between real processes.
#include "platform/kernel/Atomics.h"
#include "platform/kernel/Names.h"
#include "platform/kernel/PeriodicTimer.h"
#include "platform/kernel/ProcessLock.h"
#include "platform/kernel/SharedEvent.h"
#include "platform/kernel/SharedMemory.h"
#include "platform/kernel/testing/SimulatedTimerClock.h"
#include "platform/kernel/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using platform::testing::TestEnvironment;

// Runs `body` in a forked child; returns its exit status (the body's return value).
template <typename Body>
int InChild(Body body) {
  // The child leaves through _exit, so destructors and exit handlers copied from the parent do not
  // run in it and clean up what the parent still uses. A death by signal is reported as the shell
  // does, 128 plus the signal number: SIGSEGV, 11 on Linux, gives 139.
  pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(TestEnvironment, GivesPrivateFoldersAndNamespaceAndCleansUp) {
  std::string folder, ns;
  {
    TestEnvironment env;
    folder = env.folder();
    ns = env.objectNamespace();
    EXPECT_EQ(platform::ObjectNamespace(), ns);
    EXPECT_EQ(std::getenv("XDG_CONFIG_HOME"), env.configFolder());
    EXPECT_EQ(platform::VeltraneRoot(), env.rootFolder());
    EXPECT_EQ(platform::RuntimeFolder(), env.runtimeFolder() + "/veltrane");
    {
      // A nested environment takes over the namespace while it lives; once it ends, the outer one
      // has to be in force again, as checked after the block.
      TestEnvironment other;
      EXPECT_NE(other.objectNamespace(), ns);
    }
    EXPECT_EQ(platform::ObjectNamespace(), ns);
    auto left = platform::SharedMapping::Create("leftover", 4096);
    ASSERT_TRUE(left);
    // The list gives names without the namespace prefix, although the file in /dev/shm is called
    // namespace.leftover.
    EXPECT_EQ(env.SharedObjects(), std::vector<std::string>{"leftover"});
  }
  struct stat st {};
  // The scope has ended, so the folder, the namespace and the shared object must all be gone. The
  // strings were copied out beforehand because env no longer exists here.
  EXPECT_NE(stat(folder.c_str(), &st), 0);
  EXPECT_NE(platform::ObjectNamespace(), ns);
  EXPECT_NE(access(("/dev/shm/" + ns + ".leftover").c_str(), F_OK), 0);
}

TEST(SharedMemory, CreateIsExclusiveZeroAndVisibleToAnotherProcess) {
  TestEnvironment env;
  auto m = platform::SharedMapping::Create("obj", 1 << 20);
  ASSERT_TRUE(m);
  EXPECT_EQ(m.data()[12345], 0);
  // A name in use is refused even when the size asked for is smaller.
  EXPECT_FALSE(platform::SharedMapping::Create("obj", 4096));
  struct stat st {};
  ASSERT_EQ(stat(("/dev/shm/" + env.objectNamespace() + ".obj").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  *platform::WordAt(m.data(), 64) = 0xC0FFEE;
  EXPECT_EQ(InChild([] {
              // The child opens the object by its name instead of using the mapping inherited
              // through fork, so lookup and sharing are both put to the test.
              auto view = platform::SharedMapping::Open("obj", false, 1 << 20);
              if (!view || *platform::WordAt(view.data(), 64) != 0xC0FFEE) return 1;
              *platform::WordAt(view.data(), 68) = 7;
              return 0;
            }),
            0);
  // The child's word, four bytes after the parent's, shows through the mapping made before the
  // fork, without opening it again.
  EXPECT_EQ(*platform::WordAt(m.data(), 68), 7u);
}

TEST(SharedMemory, OpenRefusesMissingObjectsAndWrongSizes_ReadOnlyViewsCannotWrite) {
  TestEnvironment env;
  EXPECT_FALSE(platform::SharedMapping::Open("missing", true));
  EXPECT_FALSE(platform::SharedMemoryExists("missing"));
  auto m = platform::SharedMapping::Create("obj", 8192);
  ASSERT_TRUE(m);
  EXPECT_TRUE(platform::SharedMemoryExists("obj"));
  // The object has 8192 bytes, so a caller expecting 4096 gets no view at all.
  EXPECT_FALSE(platform::SharedMapping::Open("obj", true, 4096));
  auto ro = platform::SharedMapping::Open("obj", true, 8192);
  ASSERT_TRUE(ro);
  EXPECT_EQ(InChild([&] {
              // With the default action restored, the fault kills the child by signal; a handler
              // installed by a sanitizer, for instance, could end it with some other status.
              signal(SIGSEGV, SIG_DFL);
              ro.data()[0] = 1;
              return 0;
            }),
            128 + SIGSEGV);
  EXPECT_TRUE(platform::RemoveSharedMemory("obj"));
  EXPECT_FALSE(platform::SharedMemoryExists("obj"));
  m.data()[0] = 3;  // the mapping outlives the name
  EXPECT_EQ(ro.data()[0], 3);
  EXPECT_GT(platform::SharedMemoryRoom(), 0u);
}

// Descriptors open in this process.
size_t OpenDescriptors() {
  size_t n = 0;
  // F_GETFD fails on a number that is not open, so each open descriptor below 4096 adds one.
  for (int fd = 0; fd < 4096; ++fd) n += fcntl(fd, F_GETFD) != -1;
  return n;
}

// Reserving gives the object its pages at once, through views made and opened alike,
// and every view's descriptor goes with it (moved or not).
TEST(SharedMemory, ReservedPagesAreTakenAtOnceAndViewsLeaveNoDescriptorBehind) {
  TestEnvironment env;
  // Counted after the environment is set up, so anything it holds open is in both counts and
  // cancels out.
  const size_t descriptors = OpenDescriptors();
  constexpr size_t kBytes = 64u << 20;
  {
    auto made = platform::SharedMapping::Create("big", kBytes);
    ASSERT_TRUE(made);
    auto opened = platform::SharedMapping::Open("big", false, kBytes);
    ASSERT_TRUE(opened);
    auto readOnly = platform::SharedMapping::Open("big", true, kBytes);
    ASSERT_TRUE(readOnly);
    const std::string file = "/dev/shm/" + env.objectNamespace() + ".big";
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // A new object has its full length but no pages yet, hence no blocks.
    EXPECT_EQ(st.st_blocks, 0);
    // The range starts inside a page and runs 100 bytes into the second half, where the next call
    // begins. Together they must cover all 64 MiB, the first page included.
    ASSERT_TRUE(platform::ReservePages(made.data() + 100, kBytes / 2));
    ASSERT_TRUE(platform::ReservePages(opened.data() + kBytes / 2, kBytes / 2));
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // st_blocks counts units of 512 bytes: 131072 of them make 64 MiB.
    EXPECT_EQ(uint64_t(st.st_blocks) * 512, uint64_t(kBytes));
    EXPECT_EQ(readOnly.data()[kBytes - 1], 0);
    platform::SharedMapping moved = std::move(made);
    moved.data()[kBytes - 1] = 5;
    EXPECT_EQ(opened.data()[kBytes - 1], 5);
    platform::SharedMapping assigned;
    // Move construction and move assignment both hand over a descriptor; one left open in either
    // case would show in the count after this block.
    assigned = std::move(opened);
  }
  EXPECT_EQ(OpenDescriptors(), descriptors);
}

TEST(ProcessLock, HeldUntilReleasedOrHolderKilled) {
  TestEnvironment env;
  EXPECT_FALSE(platform::IsLockHeld("guard"));
  {
    platform::LockResult r;
    auto lock = platform::ProcessLock::Acquire("guard", &r);
    ASSERT_TRUE(lock);
    EXPECT_EQ(r, platform::LockResult::Acquired);
    EXPECT_TRUE(platform::IsLockHeld("guard"));
    EXPECT_EQ(InChild([] {
                platform::LockResult childResult;
                auto second = platform::ProcessLock::Acquire("guard", &childResult);
                return !second && childResult == platform::LockResult::HeldElsewhere && platform::IsLockHeld("guard")
                           ? 0
                           : 1;
              }),
              0);
  }
  EXPECT_FALSE(platform::IsLockHeld("guard"));

  // A holder killed with SIGKILL releases the lock; the descriptor is not inherited by exec'd children.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t holder = fork();
  if (holder == 0) {
    auto lock = platform::ProcessLock::Acquire("guard");
    // This byte tells the parent whether the lock was taken. Without it the parent could look
    // before the child had got that far.
    char c = lock ? 1 : 0;
    (void)!write(ready[1], &c, 1);
    // Keeps the lock in scope until the kill arrives, so its release comes from the death of the
    // process and not from a destructor.
    pause();
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 1);
  EXPECT_TRUE(platform::IsLockHeld("guard"));
  kill(holder, SIGKILL);
  // The kill only sends the signal; once waitpid returns, the kernel has closed the holder's
  // descriptors and the lock can be checked.
  waitpid(holder, nullptr, 0);
  EXPECT_FALSE(platform::IsLockHeld("guard"));
  EXPECT_TRUE(platform::ProcessLock::Acquire("guard"));
  close(ready[0]);
  close(ready[1]);
}

TEST(SharedEvent, PulseWakesAWaiterInAnotherProcessAndIsNotLostWhileBusy) {
  TestEnvironment env;
  auto event = platform::SharedEvent::Create("evt");
  ASSERT_TRUE(event);
  EXPECT_FALSE(platform::SharedEvent::Create("evt"));

  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  if (child == 0) {
    auto waiter = platform::SharedEvent::Open("evt");
    // The generation is read before the parent is told to go on. A pulse that comes before the
    // child sleeps has then already changed it, and Wait returns at once.
    uint32_t seen = waiter.Generation();
    char c = 1;
    (void)!write(ready[1], &c, 1);
    // Long time-out: only a pulse ends this wait in time for the parent's waitpid.
    _exit(waiter && waiter.Wait(seen, 20000) == platform::WaitResult::Signalled ? 0 : 1);
  }
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  event.Pulse();
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  uint32_t seen = event.Generation();
  EXPECT_EQ(event.Wait(seen, 1), platform::WaitResult::TimedOut);
  event.Pulse();  // while "busy": the next wait returns at once
  // A successful wait brings seen up to date, so the same pulse does not satisfy the next wait.
  EXPECT_EQ(event.Wait(seen, 0), platform::WaitResult::Signalled);
  EXPECT_EQ(event.Wait(seen, 0), platform::WaitResult::TimedOut);
  // Unlike a pulse, a set event satisfies one wait after another until it is reset.
  event.Set();
  EXPECT_EQ(event.Wait(seen, 0), platform::WaitResult::Signalled);
  EXPECT_EQ(event.Wait(seen, 0), platform::WaitResult::Signalled);
  event.Reset();
  EXPECT_EQ(event.Wait(seen, 0), platform::WaitResult::TimedOut);
  close(ready[0]);
  close(ready[1]);
}

TEST(PeriodicTimer, TicksAndSkipsLateTicksInsteadOfBursting) {
  std::atomic<int> ticks{0};
  platform::PeriodicTimer timer;
  ASSERT_TRUE(timer.Start(2, [&] {
    // The first tick overruns many periods; they must be skipped, not replayed.
    if (ticks.fetch_add(1) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }));
  EXPECT_FALSE(timer.Start(2, [] {}));
  while (ticks.load() < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  timer.Stop();
  EXPECT_FALSE(timer.running());
  // The first tick sleeps 30 ms, about 15 periods of 2 ms; asking for 10 leaves room for
  // scheduling.
  EXPECT_GE(timer.skipped(), 10u);
}

TEST(PeriodicTimer, ACountedTickLearnsThePeriodsALateWakeUpMissed) {
  constexpr int64_t kMs = 1000000;
  // 100 ms of 10 ms periods; the wake-up for 30 ms comes at 55 ms.
  auto stall = [](int64_t deadline) { return deadline == 30 * kMs ? 25 * kMs : 0; };
  std::vector<uint64_t> counted, plain;
  {
    platform::testing::SimulatedTimerClock clock(100 * kMs, stall);
    platform::PeriodicTimer timer(clock.Clock());
    ASSERT_TRUE(timer.StartCounted(10, [&](uint64_t periods) { counted.push_back(periods); }));
    // Waiting for the end of simulated time before stopping makes sure every wake-up has been
    // handled.
    ASSERT_TRUE(clock.WaitForEnd());
    timer.Stop();
    EXPECT_EQ(timer.skipped(), 2u);
  }
  {
    platform::testing::SimulatedTimerClock clock(100 * kMs, stall);
    platform::PeriodicTimer timer(clock.Clock());
    ASSERT_TRUE(timer.Start(10, [&] { plain.push_back(1); }));
    ASSERT_TRUE(clock.WaitForEnd());
    timer.Stop();
  }
  // Wake-ups at 10 and 20 ms count one period each. The one at 55 ms covers 30, 40 and 50, so it
  // counts 3, two of them skipped. Those from 60 to 100 ms add five more: eight calls for ten
  // periods.
  EXPECT_EQ(counted, (std::vector<uint64_t>{1, 1, 3, 1, 1, 1, 1, 1}));
  EXPECT_EQ(plain.size(), counted.size());  // one call per wake-up, never a burst
}

}  // namespace
