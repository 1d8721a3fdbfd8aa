#pragma once
// Inside the window layer: the watch over the window thread, from the program's start to its
// end. The window thread can be held in a call to a display that takes requests and never
// answers (a server held still): the program would then neither start nor end. The watch
// ends such a program, and nothing else: a time alone never tells a held thread from one a
// loaded machine runs slowly.
//
// The window thread is held when, look after look (AnswerJudge::kLookMs apart), it neither
// turns its event loop (an ending program's looks, every 50 ms, turn it while it waits for
// events), nor goes forward otherwise (ForwardLooks: it runs, notes steps, or work it may wait
// for goes forward).
// - While the program starts (from CWinApp::Main until its window thread first waits for
//   events), a window thread held while its display does not answer at all (DisplayAnswer.h)
//   ends the program as a start that could not be made; and once it is asked to end, a
//   window thread held for as long ends it so, whatever it waits for.
// - Until the display has shown a window of the program (its window viewable there), a
//   display that does not answer at all ends it as a start that could not be made, whatever
//   its window thread does (a first wait for events can come before the window is shown),
//   unless it has been asked to end.
// - Once the program is asked to end (SIGTERM, SIGINT, SIGHUP), a window thread held while its
//   display does not answer at all ends the program without closing its windows. A close that
//   goes forward, or waits for a display that answers, however slowly, runs to its end.
// - Once the program has returned, its toolkit takes leave of the display, waiting for one
//   last answer: a window thread held there while the display does not answer at all ends
//   the program with the status it returned, saying nothing (its close is done).
// Without a display of its own to ask (a headless run) the window thread is never taken as
// held by one.

#include "platform/kernel/ThreadProgress.h"
#include "platform/ui/detail/DisplayAnswer.h"

#include <sys/types.h>

#include <optional>

namespace platform::ui::detail {

// The calling thread is the window thread, looked at by WindowThreadLooks (once; a later
// call changes nothing).
void KnowTheWindowThread();
// Starts the watch over the calling thread, the window thread (once; a later call changes
// nothing).
void WatchTheWindowThread();
// From the toolkit's start on (on the window thread): the window thread's event loops count as
// its turns, its first wait for events ends the start, and its waits name the window it shows
// to the watch until the display has shown one.
void CountTheWindowThreadsTurns();
// A turn of the window thread outside its loops (the close of a request to end taken up).
void NoteWindowThreadTurn();
// The toolkit takes leave of the display (on the window thread, once the program has returned
// `status`).
void WatchTheToolkitsLeave(int status);
// A request to end has come. Safe in a signal handler.
void WakeTheWatch();
// Whether the program's start is over (its window thread has waited for events).
bool StartOver();
// Whether the display has shown a window of the program (or it shows none at a wait for events
// of its own loop, or has no display of its own to ask).
bool WindowShown();

// Looks at the window thread, as the watch does: whether it went forward since the last look.
// Safe in a signal handler.
class WindowThreadLooks {
 public:
  WindowThreadLooks();
  bool Look();

 private:
  unsigned turnsSeen_ = 0;
  std::optional<platform::ForwardLooks> looks_;
};

// The window thread's id (0 before the watch runs).
pid_t WindowThreadId();

namespace testing {
// Answers the watch's looks at the display in place of the program's own connection.
void LookAtTheDisplayWith(DisplayAnswer (*look)());
}  // namespace testing

}  // namespace platform::ui::detail
