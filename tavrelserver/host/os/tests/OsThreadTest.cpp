// Threads with a state, in-process locks and the compare-exchange (also run under
// ThreadSanitizer).

#include "tavrelserver/host/os/osUtilities.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Tests thread records, the in-process mutex and the compare-exchange. A thread waiting on
// gRelease stays alive for as long as a test wants to look at it, and setting the flag lets it
// return its answer. CheckUntilEnded polls a record until it reports the end and hands over the
// result. The mutex and atomic tests let four threads raise one counter and compare the exact
// total, where a lost update would show.
std::atomic<bool> gRelease{false};

uint32_t WaitThenAnswer(void* argument) {
  while (!gRelease.load()) UtilSleep(1);
  // Read only after the release, so the caller's variable has to live until the thread has ended.
  return *static_cast<uint32_t*>(argument);
}

int CheckUntilEnded(UtilThread* thread) {
  int code = -1;
  for (int k = 0; k < 20000; ++k) {
    if (UtilThreadCheck(thread, &code) == -2) return code;
    UtilSleep(1);
  }
  // Given up after 20000 polls with a sleep of 1 between them.
  return -1000;
}

TEST(UtilThread, ARecordRunsOneThreadAtATimeAndReportsItsResult) {
  static UtilThread thread;
  UtilThreadInit(&thread);
  int code = 5;
  EXPECT_EQ(UtilThreadCheck(&thread, &code), -2);  // none yet
  uint32_t answer = 42;
  // Has to be cleared before the thread starts, or it could end before the checks that expect it
  // running.
  gRelease = false;
  ASSERT_EQ(UtilThreadCreate(&thread, WaitThenAnswer, &answer), 0);
  EXPECT_EQ(UtilThreadCheck(&thread, &code), 0);
  EXPECT_EQ(UtilThreadCreate(&thread, WaitThenAnswer, &answer), -1);  // still running
  // A join that runs out of time returns 1 and leaves the thread to be joined later.
  EXPECT_EQ(UtilThreadTimedJoin(&thread, 10), 1);
  gRelease = true;
  EXPECT_EQ(CheckUntilEnded(&thread), 42);

  // A record whose thread ended starts again; its end is joined.
  answer = 7;
  // gRelease is still true, so this thread answers without waiting.
  ASSERT_EQ(UtilThreadCreate(&thread, WaitThenAnswer, &answer), 0);
  EXPECT_EQ(UtilThreadTimedJoin(&thread, 20000), 0);
  EXPECT_EQ(UtilThreadCheck(&thread, &code), -2);
  // The join keeps the result, and a later check still delivers it.
  EXPECT_EQ(code, 7);
  EXPECT_EQ(UtilThreadJoin(&thread), 0);  // nothing left to join
  EXPECT_EQ(UtilThreadCreate(&thread, nullptr, nullptr), -1);
  EXPECT_EQ(UtilThreadCheck(nullptr, &code), -1);
}

uint32_t Quick(void*) { return 1; }

TEST(UtilThread, ChecksRacingTheEndOfShortThreadsStaySound) {
  static UtilThread thread;
  UtilThreadInit(&thread);
  // Many rounds let the check fall before, during and after the thread's end; each new Create also
  // needs the record to be free again.
  for (int k = 0; k < 200; ++k) {
    ASSERT_EQ(UtilThreadCreate(&thread, Quick, nullptr), 0);
    EXPECT_EQ(CheckUntilEnded(&thread), 1);
  }
}

TEST(UtilMutex, LocksCountExactlyAndTheTimedFormNeverLocks) {
  static UtilMutex mutex;
  UtilMutexInit(&mutex);
  EXPECT_EQ(UtilMutexUnLock(&mutex), -1);  // never initialised
  // 1 means that there was nothing to release; after real use the same call returns 0.
  EXPECT_EQ(UtilMutexRelease(&mutex), 1);
  EXPECT_EQ(UtilMutexTimedLock(&mutex), -1);
  long counter = 0;
  std::vector<std::thread> workers;
  for (int w = 0; w < 4; ++w)
    workers.emplace_back([&] {
      for (int k = 0; k < 5000; ++k) {
        // No earlier call made the mutex ready, so the first Lock has to, possibly while the other
        // threads arrive at it too.
        UtilMutexLock(&mutex);
        // A plain long, protected by the mutex alone: 4 x 5000 must give 20000.
        ++counter;
        UtilMutexUnLock(&mutex);
      }
    });
  for (auto& worker : workers) worker.join();
  EXPECT_EQ(counter, 20000);
  EXPECT_EQ(UtilMutexRelease(&mutex), 0);
}

TEST(UtilAtomic, CompareExchangeStoresOnlyOverTheExpectedValue) {
  alignas(8) uint32_t words[2] = {0, 0};
  // The word holds 0, not the expected 1, so nothing is stored and the next call still finds 0.
  EXPECT_EQ(UtilAtomicCompareExchange(&words[0], 1, 5), -1);
  EXPECT_EQ(UtilAtomicCompareExchange(&words[0], 0, 5), 0);
  EXPECT_EQ(words[0], 5u);
  // One byte past an address aligned to 8 can never be aligned for a 32-bit word.
  auto* misaligned = reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(words) + 1);
  EXPECT_EQ(UtilAtomicCompareExchange(misaligned, 0, 1), -1);

  std::vector<std::thread> workers;
  for (int w = 0; w < 4; ++w)
    workers.emplace_back([&] {
      for (int k = 0; k < 10000; ++k) {
        uint32_t seen;
        // When another thread changed the word after the load, the exchange fails and the loop
        // starts over from the new value. Each pass thus adds exactly one, 4 x 10000 in all.
        do {
          seen = __atomic_load_n(&words[1], __ATOMIC_SEQ_CST);
        } while (UtilAtomicCompareExchange(&words[1], seen, seen + 1) != 0);
      }
    });
  for (auto& worker : workers) worker.join();
  EXPECT_EQ(words[1], 40000u);
}

}  // namespace
