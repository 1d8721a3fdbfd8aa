#pragma once
// Whether a thread that keeps away from its event loop for long goes forward or is held.
//
// Work that keeps a thread from its event loop while it goes forward step by step (a close
// sending the user's settings back, request by request, to a main program that takes them
// slowly) notes each step here. Only a step that went forward is noted, never a wait or an
// attempt, so a thread stuck in a wait stops counting.
//
// Work another thread may wait for (a configuration file written by a pool thread, which a
// close waits for before it ends) marks its thread while it runs: the thread waiting for it
// goes forward as long as that work does.
//
// ForwardLooks then tells a thread that goes forward, however slow the machine or the disk,
// from one held in a wait: between two looks it noted a step, ran, is runnable or waits for a
// disk, or work it may wait for did so. A clock alone never tells: a machine at a load of a
// hundred gives a thread a moment a second.

#include "platform/kernel/RunState.h"

#include <atomic>

namespace platform {

// Counted for the calling thread.
void NoteProgress();
// The calling thread's steps so far; the count lives as long as the thread.
const std::atomic<unsigned>& ProgressOfThisThread();

// Marks the calling thread, while the object lives, as doing work another thread may wait for.
class AwaitedWork {
 public:
  AwaitedWork();
  ~AwaitedWork();
  AwaitedWork(const AwaitedWork&) = delete;
  AwaitedWork& operator=(const AwaitedWork&) = delete;

 private:
  int slot_ = -1;
};

// Looks at one thread of this process, again and again.
class ForwardLooks {
 public:
  // `thread` by its id; `steps` its ProgressOfThisThread (null: it notes none).
  ForwardLooks(pid_t thread, const std::atomic<unsigned>* steps);
  // Whether the thread went forward since the previous look (at the first look: whether it is
  // busy now, or noted a step since the object was made). Safe in a signal handler.
  bool Look();

  static constexpr int kAwaitedSlots = 16;

 private:
  pid_t thread_;
  const std::atomic<unsigned>* steps_;
  unsigned stepsSeen_ = 0;
  RunState last_;
  bool seen_ = false;
  pid_t awaited_[kAwaitedSlots] = {};
  RunState awaitedLast_[kAwaitedSlots];
  bool LookAtAwaitedWork();
};

}  // namespace platform
