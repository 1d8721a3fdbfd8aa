#pragma once
// Work that keeps a thread from its event loop while it goes forward step by step (a close
// sending the user's settings back, request by request, to a main program that takes them
// slowly) notes each step here. Whoever takes a window thread that makes no turn for long
// as held (in a call to a display that never answers) counts these steps as turns: such a
// thread is busy, not held. Only a step that went forward is noted, never a wait or an
// attempt, so a thread stuck in a wait still stops counting.

#include <atomic>

namespace platform {

// Counted for the calling thread.
void NoteProgress();
// The calling thread's steps so far; the count lives as long as the thread.
const std::atomic<unsigned>& ProgressOfThisThread();

}  // namespace platform
