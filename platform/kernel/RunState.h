#pragma once
// What the system tells of a thread of this process, or of another process: whether it runs,
// waits for a processor or a disk, sleeps or is stopped, and how long it has run. Two looks
// at it tell a thread that goes forward, however slowly (it ran in between, or is runnable),
// from one that waits on something that does not come (asleep, and it never ran), without a
// clock. Read with open, read and close alone, so that a signal handler may look.

#include <sys/types.h>

#include <cstdint>

namespace platform {

struct RunState {
  // The state letter: R running or runnable, S asleep, D waiting for a disk, T or t stopped,
  // Z ended and not yet reaped, ...
  char state = 0;
  // Its time on a processor so far, in nanoseconds: the thread's own, or for a process that
  // of its first thread and of all its threads together (their clock ticks), whichever grows.
  uint64_t runNs = 0;
  uint64_t ticks = 0;

  bool Stopped() const { return state == 'T' || state == 't'; }
  bool Ended() const { return state == 'Z' || state == 'X' || state == 'x'; }
  // Runs, waits for a processor or for a disk: it goes forward.
  bool Busy() const { return state == 'R' || state == 'D'; }
  // Whether it ran between `before` and this look.
  bool RanSince(const RunState& before) const { return runNs != before.runNs || ticks != before.ticks; }
};

// A thread of this process by its id (gettid): false when there is no such thread.
bool ReadThreadRunState(pid_t thread, RunState& out);
// Another process by its id: false when there is no such process (or it cannot be seen).
bool ReadProcessRunState(pid_t process, RunState& out);

// Whether every thread of another process is stopped by a signal (a stop signal only asks: a
// thread may run a while after it is sent). False when it has no thread that can be seen. Lists
// a folder: not for a signal handler.
bool EveryThreadStopped(pid_t process);

// The calling thread's id.
pid_t ThisThreadId();

}  // namespace platform
