#include "platform/ui/detail/WindowThreadWatch.h"

#include "platform/kernel/AbruptEnd.h"
#include "platform/kernel/EndRequest.h"
#include "platform/ui/detail/EndingPaths.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QPointer>

#include <semaphore.h>

#include <atomic>
#include <chrono>
#include <system_error>
#include <thread>

namespace platform::ui::detail {

namespace {

std::atomic<pid_t> windowThread{0};
const std::atomic<unsigned>* windowThreadSteps = nullptr;  // set before windowThread
// The window thread's turns of its event loops (and of the close of a request to end). A loop
// waiting for events makes none; but a window thread waiting in its loop wakes for what is
// posted to it (the looks of an ending program, every 50 ms, or a wake-up), and a thread that
// does not turn then is held in a call from the loop.
std::atomic<unsigned> windowTurns{0};
std::atomic<bool> startOver{false};
std::atomic<bool> leaving{false};  // the toolkit takes leave of the display
std::atomic<int> returned{0};      // what the program returned, once it has

sem_t askedToEnd;  // posted by the signal handler once the watch runs
std::atomic<bool> watching{false};
std::atomic<DisplayAnswer (*)()> lookAtTheDisplay{&LookAtTheDisplay};

// From the first request to end, or while the program starts, the watch looks; otherwise it
// sleeps until a request comes.
[[noreturn]] void Watch() {
  WindowThreadLooks window;
  int held = 0;  // looks in a row the window thread did not go forward
  for (;;) {
    if (StartOver() && !platform::EndRequested() && !leaving.load()) {
      while (sem_wait(&askedToEnd) != 0) {
      }
      held = 0;
      continue;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(AnswerJudge::kLookMs));
    held = window.Look() ? 0 : held + 1;
    const DisplayAnswer display = lookAtTheDisplay.load()();
    const bool starting = !StartOver();
    // A program asked to end no longer waits for its display.
    if (starting && display == DisplayAnswer::kSlow && held >= AnswerJudge::kSlowLooks && !platform::EndRequested())
      SayTheDisplayIsSlow();
    if (held < AnswerJudge::kStillLooks) continue;
    if (leaving.load()) {
      if (display == DisplayAnswer::kDoesNotAnswer) platform::EndAbruptly(returned.load(), "");
      continue;
    }
    if (starting && platform::EndRequested()) EndAsAskedWhileStarting();
    if (display == DisplayAnswer::kDoesNotAnswer) EndAsTheDisplayDoesNotAnswer();
  }
}

}  // namespace

void KnowTheWindowThread() {
  if (windowThread.load() != 0) return;
  windowThreadSteps = &platform::ProgressOfThisThread();
  windowThread.store(platform::ThisThreadId());
}

void WatchTheWindowThread() {
  KnowTheWindowThread();
  if (watching.load() || sem_init(&askedToEnd, 0, 0) != 0) return;
  try {
    std::thread(Watch).detach();
  } catch (const std::system_error&) {
    return;
  }
  watching.store(true);
}

void CountTheWindowThreadsTurns() {
  static QPointer<QAbstractEventDispatcher> counted;
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  if (!dispatcher || dispatcher == counted) return;
  counted = dispatcher;
  // Each turn of a loop tells both, in an order that depends on the dispatcher.
  QObject::connect(
      dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher,
      [] {
        startOver.store(true);
        windowTurns.fetch_add(1);
      },
      Qt::DirectConnection);
  QObject::connect(
      dispatcher, &QAbstractEventDispatcher::awake, dispatcher, [] { windowTurns.fetch_add(1); },
      Qt::DirectConnection);
}

void NoteWindowThreadTurn() { windowTurns.fetch_add(1); }

void WatchTheToolkitsLeave(int status) {
  returned.store(status);
  leaving.store(true);
  WakeTheWatch();
}

void WakeTheWatch() {
  if (watching.load()) sem_post(&askedToEnd);
}

bool StartOver() { return startOver.load(); }

pid_t WindowThreadId() { return windowThread.load(); }

WindowThreadLooks::WindowThreadLooks() : turnsSeen_(windowTurns.load()) {}

bool WindowThreadLooks::Look() {
  const unsigned turns = windowTurns.load();
  bool forward = turns != turnsSeen_;
  turnsSeen_ = turns;
  if (!looks_ && windowThread.load() != 0) looks_.emplace(windowThread.load(), windowThreadSteps);
  if (looks_ && looks_->Look()) forward = true;
  return forward;
}

namespace testing {

void LookAtTheDisplayWith(DisplayAnswer (*look)()) { lookAtTheDisplay.store(look ? look : &LookAtTheDisplay); }

}  // namespace testing

}  // namespace platform::ui::detail
