// The single-instance lock and named shared memory between two real processes.

#include "tavrelserver/host/os/tests/OsTestSupport.h"

#include "platform/kernel/ProcessLock.h"
#include "platform/kernel/SharedMemory.h"
#include "platform/kernel/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using ostest::ReadOutput;
using ostest::StartHelper;
using ostest::WaitForExit;

// Tests the single-instance lock and named shared memory against a second, real process, because
// both only matter once another process holds the name. The ostest functions drive the helper:
// StartHelper launches it with command words, ReadOutput waits until it reports its state, and
// WaitForExit collects its exit code. A lock lives in a pointer slot that acquiring fills and
// releasing empties. A shared memory record is tied to a view pointer that Create or Map fills and
// Release nulls. The last test joins the two: whoever gets the lock may clear the names a dead
// holder left.
class UtilLockMemoryTest : public ::testing::Test {
 protected:
  platform::testing::TestEnvironment env;
};

TEST_F(UtilLockMemoryTest, ALockHeldByAnotherProcessIsRefusedUntilItGoes) {
  static UtilProcess holder;
  // The third argument puts the helper's input on a pipe; closing that pipe further down is the
  // signal to let go.
  ASSERT_TRUE(StartHelper(&holder, {"lock", "qzTavrelMutex"}, true));
  // Waiting for this line makes sure that the helper has the lock; without it the checks below
  // would race its start.
  ASSERT_EQ(ReadOutput(&holder), "held\n");
  EXPECT_TRUE(platform::IsLockHeld("qzTavrelMutex"));  // what the suite's lock test sees

  UtilLock* lock = nullptr;
  EXPECT_EQ(UtilSystemLockAquire(&lock, "qzTavrelMutex"), -1);
  EXPECT_EQ(lock, nullptr);
  EXPECT_EQ(UtilSystemLockAquire(&lock, "anotherLock"), 0);  // another name is free
  EXPECT_EQ(UtilSystemLockRelease(&lock, "anotherLock"), 0);
  EXPECT_EQ(UtilSystemLockRelease(&lock, "anotherLock"), -1);  // the slot is empty now

  UtilPipeClose(&holder.std[0]);  // the helper lets go and ends
  // The exit must be seen before the next acquire, which could otherwise still find the name held.
  EXPECT_EQ(WaitForExit(&holder), 0);
  ASSERT_EQ(UtilSystemLockAquire(&lock, "qzTavrelMutex"), 0);
  EXPECT_TRUE(platform::IsLockHeld("qzTavrelMutex"));
  UtilSystemLockRelease(&lock, "qzTavrelMutex");
  EXPECT_FALSE(platform::IsLockHeld("qzTavrelMutex"));
}

TEST_F(UtilLockMemoryTest, LockNamesAreNeverPaths) {
  UtilLock* lock = nullptr;
  // One character too many: a name of 100 passes below under UTIL_LOCK_NAME_MAX, 101 is refused.
  const std::string tooLong(101, 'a');
  for (const char* name : {"../etc/passwd", "a/b", "", ".", "..", "bad name", tooLong.c_str()})
    EXPECT_EQ(UtilSystemLockAquire(&lock, name), -1) << name;
  EXPECT_EQ(UtilSystemLockAquire(&lock, nullptr), -1);
  EXPECT_TRUE(UtilIsSafeName(std::string(100, 'a').c_str(), UTIL_LOCK_NAME_MAX));
  EXPECT_TRUE(UtilIsSafeName("qz.Tavrel-Mutex_2", UTIL_LOCK_NAME_MAX));
}

TEST_F(UtilLockMemoryTest, SharedMemoryIsCreatedOnceMappedElsewhereAndRemovedByItsCreator) {
  static UtilSharedMemory created, again, mapped;
  void* view = nullptr;
  void* otherView = nullptr;
  ASSERT_EQ(UtilSharedMemoryInit(&created, "tavrel_ring", &view, 8192, false), 0);
  ASSERT_EQ(UtilSharedMemoryCreate(&created), 0);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(UtilSharedMemoryCreate(&created), -1);  // already mapped
  ASSERT_EQ(UtilSharedMemoryInit(&again, "tavrel_ring", &otherView, 8192, false), 0);
  // A taken name gives -2, apart from the -1 of the other failures here.
  EXPECT_EQ(UtilSharedMemoryCreate(&again), -2);  // the name exists

  static UtilProcess filler;
  ASSERT_TRUE(StartHelper(&filler, {"shm", "tavrel_ring", "8192"}));
  // The fill is finished once the helper has ended, so the bytes can be read without further
  // synchronisation.
  EXPECT_EQ(WaitForExit(&filler), 0);
  const auto* bytes = static_cast<const uint8_t*>(view);
  EXPECT_EQ(bytes[0], 0x5A);
  EXPECT_EQ(bytes[8191], 0x5A);

  // A mapping never reaches past the object's end, and sizes stay within 32 bits.
  ASSERT_EQ(UtilSharedMemoryInit(&mapped, "tavrel_ring", &otherView, 8193, true), 0);
  // One byte more than the 8192 the object was created with.
  EXPECT_EQ(UtilSharedMemoryMap(&mapped), -1);
  ASSERT_EQ(UtilSharedMemoryInit(&mapped, "tavrel_ring", &otherView, 4096, true), 0);
  ASSERT_EQ(UtilSharedMemoryMap(&mapped), 0);
  EXPECT_EQ(static_cast<const uint8_t*>(otherView)[4095], 0x5A);
  EXPECT_EQ(UtilSharedMemoryRelease(&mapped), 0);
  EXPECT_EQ(otherView, nullptr);
  EXPECT_TRUE(platform::SharedMemoryExists("tavrel_ring"));  // only the creator removes it
  // 0x100000000 is 2^32, one above the largest 32-bit value. Init still takes it and Create
  // refuses; a size of zero already fails in Init.
  ASSERT_EQ(UtilSharedMemoryInit(&again, "tavrel_huge", &otherView, 0x100000000ull, false), 0);
  EXPECT_EQ(UtilSharedMemoryCreate(&again), -1);
  EXPECT_EQ(UtilSharedMemoryInit(&again, "tavrel_zero", &otherView, 0, false), -1);

  EXPECT_EQ(UtilSharedMemoryRelease(&created), 0);
  EXPECT_EQ(view, nullptr);
  EXPECT_FALSE(platform::SharedMemoryExists("tavrel_ring"));
  EXPECT_EQ(UtilSharedMemoryRelease(&created), 0);  // nothing mapped: still 0
  ASSERT_EQ(UtilSharedMemoryInit(&mapped, "tavrel_ring", &otherView, 4096, true), 0);
  EXPECT_EQ(UtilSharedMemoryMap(&mapped), -1);  // gone
}

TEST_F(UtilLockMemoryTest, TheNextLockHolderRemovesWhatACrashedHolderLeft) {
  static UtilProcess crashed;
  ASSERT_TRUE(StartHelper(&crashed, {"crash", "tavrelLock"}));
  EXPECT_EQ(ReadOutput(&crashed), "ready\n");
  // The helper ends itself with code 9; a process killed by signal 9 would read 128 + 9.
  EXPECT_EQ(WaitForExit(&crashed), 9);

  // Left behind: the pipe and the ring. The lock died with its holder.
  static UtilPipe pipe;
  UtilPipeInit(&pipe, false, false, "tavrelLock_pipe", false);
  EXPECT_EQ(UtilPipeCreate(&pipe), -1);
  EXPECT_TRUE(platform::SharedMemoryExists("tavrelLock_ring"));

  UtilLock* lock = nullptr;
  ASSERT_EQ(UtilSystemLockAquire(&lock, "tavrelLock"), 0);
  // Returns 1 when a name was removed, 0 when there was none and -1 when the name is not a plain
  // one. Holding the lock comes first, since it shows that no live owner uses these names.
  EXPECT_EQ(UtilRemoveStaleNamedObject("tavrelLock_pipe"), 1);
  EXPECT_EQ(UtilRemoveStaleNamedObject("tavrelLock_ring"), 1);
  EXPECT_EQ(UtilRemoveStaleNamedObject("tavrelLock_ring"), 0);
  EXPECT_EQ(UtilRemoveStaleNamedObject("../tavrelLock"), -1);
  EXPECT_EQ(UtilPipeCreate(&pipe), 0);
  EXPECT_FALSE(platform::SharedMemoryExists("tavrelLock_ring"));
  UtilPipeClose(&pipe);
  UtilSystemLockRelease(&lock, "tavrelLock");
}

}  // namespace
