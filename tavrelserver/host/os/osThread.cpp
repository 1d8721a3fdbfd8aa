// Threads with a state word, in-process locks and the compare-exchange on shared words.
// A thread record's lock lives as long as the record, so a check or a new start racing
// with the end of a thread never meets a destroyed lock.

#include "tavrelserver/host/os/osUtilities.h"

#include <cerrno>
#include <cstdint>
#include <ctime>

namespace {

// Runs a caller's routine on a POSIX thread and tracks it in a record, and offers in-process locks
// and an atomic compare-exchange. UtilThreadCreate holds the record's lock while it stores the
// handle, and the new thread waits for that lock before it runs the routine. At the end the thread
// stores the result and then state 0 under the same lock. State 0 means only that the routine has
// returned; hasThread stays set until a join or a check has collected the thread.
void* ThreadHelper(void* argument) {
  auto* thread = static_cast<UtilThread*>(argument);
  {
    // The creator holds the lock until the handle is stored.
    std::lock_guard<std::mutex> wait(thread->lock);
  }
  thread->state.store(1);
  const uint32_t result = thread->routine(thread->argument);
  std::lock_guard<std::mutex> end(thread->lock);
  thread->result = result;
  thread->state.store(0);
  return nullptr;
}

void Forget(UtilThread* thread) {
  thread->hasThread = false;
  thread->thread = pthread_t();
}

}  // namespace

int UtilThreadInit(UtilThread* thread) {
  if (!thread) return -1;
  thread->thread = pthread_t();
  thread->hasThread = false;
  thread->state.store(0);
  thread->routine = nullptr;
  thread->argument = nullptr;
  thread->result = 0;
  return 0;
}

int UtilThreadCreate(UtilThread* thread, uint32_t (*routine)(void*), void* argument) {
  if (!thread || !routine) return -1;
  if (thread->hasThread) {
    if (thread->state.load() != 0) return -1;  // starting or still running
    if (UtilThreadJoin(thread) != 0) return -1;  // a finished one is reaped first
  }
  std::lock_guard<std::mutex> hold(thread->lock);
  // Set before the thread exists, so a check never takes a starting thread for an ended one.
  thread->state.store(-1);
  thread->routine = routine;
  thread->argument = argument;
  pthread_t handle;
  if (pthread_create(&handle, nullptr, ThreadHelper, thread) != 0) {
    // hasThread is still false here, so the record can be used for another start.
    thread->state.store(0);
    return -1;
  }
  thread->thread = handle;
  thread->hasThread = true;
  return 0;
}

int UtilThreadJoin(UtilThread* thread) {
  if (!thread) return -1;
  if (!thread->hasThread) return 0;
  if (pthread_join(thread->thread, nullptr) != 0) return -1;
  Forget(thread);
  return 0;
}

int UtilThreadTimedJoin(UtilThread* thread, uint32_t milliseconds) {
  if (!thread) return -1;
  if (!thread->hasThread) return 0;
  timespec until{};
  clock_gettime(CLOCK_REALTIME, &until);
  until.tv_sec += time_t(milliseconds / 1000);
  until.tv_nsec += long(milliseconds % 1000) * 1000000L;
  // The deadline is an absolute time and its nanoseconds must stay below one second. At 10.7 s a
  // wait of 2500 ms gives 12 s and 1200000000 ns, carried to 13 s and 200000000 ns.
  if (until.tv_nsec >= 1000000000L) {
    until.tv_sec += 1;
    until.tv_nsec -= 1000000000L;
  }
  const int error = pthread_timedjoin_np(thread->thread, nullptr, &until);
  // The thread stays joinable after a time-out, so the wait can be repeated.
  if (error == ETIMEDOUT) return 1;
  if (error != 0) return -1;
  Forget(thread);
  return 0;
}

int UtilThreadCheck(UtilThread* thread, int* code) {
  if (!thread) return -1;
  if (thread->hasThread) {
    if (thread->state.load() != 0) return 0;
    const int error = pthread_tryjoin_np(thread->thread, nullptr);
    if (error == EBUSY) return 0;  // the routine returned, the thread is still ending
    if (error != 0) {
      if (code) *code = error;
      return -1;
    }
    Forget(thread);
  }
  // The result outlives the join, so later checks return it again; a record that never ran gives
  // the 0 from UtilThreadInit.
  if (code) {
    std::lock_guard<std::mutex> hold(thread->lock);
    *code = int(thread->result);
  }
  return -2;
}

int UtilMutexInit(UtilMutex* mutex) {
  if (!mutex) return -1;
  mutex->initialised.store(0);
  return 0;
}

int UtilMutexAtomicInit(UtilMutex* mutex) {
  if (!mutex) return -1;
  uint32_t expected = 0;
  mutex->initialised.compare_exchange_strong(expected, 1);
  return 0;
}

// Sets the flag first if needed, so a record whose flag is still 0 can be locked directly.
int UtilMutexLock(UtilMutex* mutex) {
  if (UtilMutexAtomicInit(mutex) != 0) return -1;
  mutex->section.lock();
  return 0;
}

int UtilMutexTimedLock(UtilMutex* mutex) {
  UtilMutexAtomicInit(mutex);
  return -1;
}

// The calling thread must hold the lock, as std::mutex demands.
int UtilMutexUnLock(UtilMutex* mutex) {
  if (!mutex || mutex->initialised.load() == 0) return -1;
  mutex->section.unlock();
  return 0;
}

// Clears only the flag; a second release finds 0 and returns 1.
int UtilMutexRelease(UtilMutex* mutex) {
  if (!mutex) return -1;
  uint32_t expected = 1;
  return mutex->initialised.compare_exchange_strong(expected, 0) ? 0 : 1;
}

int UtilAtomicCompareExchange(uint32_t* word, uint32_t expected, uint32_t desired) {
  if (!word || reinterpret_cast<uintptr_t>(word) % alignof(uint32_t) != 0) return -1;
  // The value found on a mismatch goes into the local copy of expected, so the caller must read
  // the word again.
  return __atomic_compare_exchange_n(word, &expected, desired, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST) ? 0 : -1;
}
