#include "platform/ui/detail/WindowThreadWatch.h"

#include "platform/kernel/AbruptEnd.h"
#include "platform/kernel/EndRequest.h"
#include "platform/ui/TerminationSignals.h"
#include "platform/ui/detail/EndingPaths.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

#include <semaphore.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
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
std::atomic<bool> windowShown{false};  // the display has shown a window of the program
std::atomic<bool> leaving{false};  // the toolkit takes leave of the display
std::atomic<int> returned{0};      // what the program returned, once it has

sem_t askedToEnd;  // posted by the signal handler once the watch runs
std::atomic<bool> watching{false};
std::atomic<DisplayAnswer (*)()> lookAtTheDisplay{&LookAtTheDisplay};

// A top-level window the program shows, not minimised.
std::optional<WId> AWindowShown() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return std::nullopt;
  for (QWindow* window : QGuiApplication::topLevelWindows())
    if (window->isVisible() && window->handle() && !(window->windowStates() & Qt::WindowMinimized))
      return window->winId();
  return std::nullopt;
}

// At a wait for events, until the display has shown a window of the program: the watch asks
// after the window shown. One that has no connection of its own to ask on, or shows none
// once its own loop runs (a background run, one shown minimised), has nothing to wait for;
// before that loop, a wait may come before its first window shows.
void AskAfterTheWindowShown() {
  if (windowShown.load()) return;
  const std::optional<WId> shown = OwnConnectionKept() ? AWindowShown() : std::nullopt;
  if (shown)
    AskAfterTheWindow(uint32_t(*shown));
  else if (!OwnConnectionKept() || ProgramLoopRunning())
    windowShown.store(true);
}

// From the first request to end, or until the start is over and the display has shown a window
// of the program, the watch looks; otherwise it sleeps until a request comes.
[[noreturn]] void Watch() {
  WindowThreadLooks window;
  int held = 0;  // looks in a row the window thread did not go forward
  for (;;) {
    if (StartOver() && WindowShown() && !platform::EndRequested() && !leaving.load()) {
      while (sem_wait(&askedToEnd) != 0) {
      }
      held = 0;
      continue;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(AnswerJudge::kLookMs));
    held = window.Look() ? 0 : held + 1;
    const DisplayAnswer display = lookAtTheDisplay.load()();
    if (TheWindowWasSeenViewable()) windowShown.store(true);
    const bool starting = !StartOver();
    // A program asked to end no longer waits for its display.
    if (starting && display == DisplayAnswer::kSlow && held >= AnswerJudge::kSlowLooks && !platform::EndRequested())
      SayTheDisplayIsSlow();
    // Without a window shown the program has not started, whatever its window thread does
    // meanwhile (its timers turn it while its window waits for the display). Once asked to
    // end, it closes as any program does.
    if (!WindowShown() && !platform::EndRequested() && !leaving.load() && display == DisplayAnswer::kDoesNotAnswer)
      EndAsTheDisplayShowedNoWindow();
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
        AskAfterTheWindowShown();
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

bool WindowShown() { return windowShown.load(); }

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
