#include "platform/ui/detail/EndingPaths.h"

#include "platform/kernel/AbruptEnd.h"
#include "platform/ui/EndingWithoutWindows.h"
#include "platform/ui/detail/DisplayAnswer.h"
#include "platform/ui/detail/ToolkitNotices.h"
#include "platform/ui/detail/WindowThreadWatch.h"
#include "platform/ui/detail/XConnection.h"
#include "platform/ui/detail/XlibConnectionLoss.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>

#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <exception>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>

namespace platform::ui::detail {

namespace {

// What a program with a display that does not end as asked exits with.
constexpr int kEndedUnclosed = 1;
// CWinApp::kExitStartRefused.
constexpr int kStartRefused = 2;

std::mutex namesLock;
std::string programName;
std::string displayName;
std::atomic<bool> running{false};
std::atomic<bool> starting{false};

// What the program's close does beyond its windows (WhenEndingWithoutWindows).
std::mutex windowFreeCloseLock;
std::function<void()> windowFreeClose;

// Who ends a program whose display has gone: nobody yet, the window thread (its window-free
// close first), or another thread, without that close, when the window thread did not come.
enum class GoneEnd { kNobody, kWindowThread, kAnotherThread };
std::atomic<GoneEnd> goneEnd{GoneEnd::kNobody};
// A thread that found the display gone waits for the window thread to find it too while that
// thread goes forward (WindowThreadWatch.h), and the window-free close runs while it goes
// forward (a recording's last buffers and its configuration file written to a slow disk):
// only a window thread held for this many looks in a row is given up.
constexpr int kHeldLooks = AnswerJudge::kStillLooks;
constexpr timespec kLook{0, AnswerJudge::kLookMs * 1'000'000L};

// What a signal handler needs, set as the program starts: the window thread, and the lines of
// a display gone, whole: while the toolkit starts on it, and once it has.
pthread_t windowThread;
struct WholeLine {
  char text[1024];
  size_t length = 0;
  void Set(const std::string& line) {
    length = std::min(line.size(), sizeof text);
    std::memcpy(text, line.data(), length);
  }
};
WholeLine goneLine, notOpenedLine;
struct sigaction faultBefore {};

std::string DisplayText() {
  std::lock_guard lock(namesLock);
  return displayName.empty() ? "its display" : "the display \"" + displayName + "\"";
}

std::string DisplayGoneLine() {
  return EndingProgramName() + ": " + DisplayText() + " has gone; it ends without closing its windows";
}

std::string NotOpenedLine() {
  return EndingProgramName() + ": could not open " + DisplayText() + "; QT_QPA_PLATFORM=offscreen runs it without one";
}

// What an exception that reached std::terminate says of itself.
std::string WhatWasThrown() {
  const std::exception_ptr thrown = std::current_exception();
  if (!thrown) return "";
  try {
    std::rethrow_exception(thrown);
  } catch (const std::exception& error) {
    return std::string(" (") + error.what() + ")";
  } catch (...) {
  }
  return "";
}

[[noreturn]] void OnTerminate() {
  platform::EndAbruptly(kEndedUnclosed,
                        EndingProgramName() + ": ended by an error it could not handle" + WhatWasThrown());
}

// Whether the display has gone: the toolkit's connection has broken, or the server has closed
// the program's own (while the toolkit still starts). Safe in a signal handler.
bool DisplayFoundGone() { return KeptXConnectionBroken() || OwnConnectionClosedByTheServer(); }

// exit() called by a library while the program runs (the program's own end returns from Main):
// one whose connection to the display broke says so, and so does the program.
void OnExit(int status, void*) {
  if (!running.load() || platform::EndingAbruptly()) return;
  if (DisplayFoundGone())
    platform::EndAbruptly(starting.load() ? kStartRefused : kEndedUnclosed,
                          starting.load() ? NotOpenedLine() : DisplayGoneLine());
  platform::EndAbruptly(
      status != 0 ? status : kEndedUnclosed,
      EndingProgramName() + ": a library ended it with status " + std::to_string(status) + " before it could close");
}

bool OnTheWindowThread() {
  const QCoreApplication* application = QCoreApplication::instance();
  return application && QThread::currentThread() == application->thread();
}

[[noreturn]] void WaitForTheEnd() {
  for (;;) ::pause();
}

// Waits while the window thread goes forward, until `over` or until it has been held for
// kHeldLooks looks in a row: whether it was held. Safe in a signal handler; `wake` (not in one)
// wakes the window thread at each look.
bool WindowThreadHeld(bool (*over)(), bool wake) {
  WindowThreadLooks window;
  for (int held = 0; held < kHeldLooks;) {
    if (over()) return false;
    if (wake)
      if (const QCoreApplication* application = QCoreApplication::instance())
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(application->thread()))
          dispatcher->wakeUp();
    nanosleep(&kLook, nullptr);
    held = window.Look() ? 0 : held + 1;
  }
  return !over();
}

// The close runs while the window thread goes forward, watched from a thread of its own, which
// ends the program once the window thread is held.
void WatchTheClose(const std::string& line) {
  try {
    std::thread([line] {
      WindowThreadHeld([] { return false; }, false);
      platform::EndAbruptly(kEndedUnclosed, line + "; its close was held, and did not finish");
    }).detach();
  } catch (const std::system_error&) {
  }
}

[[noreturn]] void CloseWithoutWindowsThenEnd(const std::string& line) {
  std::function<void()> close;
  {
    std::lock_guard lock(windowFreeCloseLock);
    close = windowFreeClose;
  }
  if (close) {
    WatchTheClose(line);
    try {
      close();
    } catch (...) {
    }
  }
  platform::EndAbruptly(kEndedUnclosed, line);
}

// A thread other than the window thread found the display gone (a call to it failed): the
// window thread finds it as it next looks for events, woken for it, and ends the program
// after its close. When it does not come (held, or waiting for this thread), the program
// ends without that close.
[[noreturn]] void LeaveTheEndToTheWindowThread(const std::string& line) {
  WindowThreadHeld([] { return goneEnd.load() != GoneEnd::kNobody; }, true);
  GoneEnd nobody = GoneEnd::kNobody;
  if (!goneEnd.compare_exchange_strong(nobody, GoneEnd::kAnotherThread) && nobody == GoneEnd::kWindowThread)
    WaitForTheEnd();
  platform::EndAbruptly(kEndedUnclosed, line);
}

// A server that ends closes its connections one after another: a call on the toolkit's
// connection may crash on its end a moment before the program's own connection is closed too.
// A crash is taken as one on a display gone when the display is found gone within that moment
// (any other crash comes a moment later). Safe in a signal handler.
constexpr int kGoneLooks = 40;
constexpr timespec kGoneLook{0, 50'000'000L};
bool DisplayFoundGoneWithinAMoment() {
  for (int look = 0; look < kGoneLooks; ++look) {
    if (DisplayFoundGone()) return true;
    nanosleep(&kGoneLook, nullptr);
  }
  return DisplayFoundGone();
}

// A call to the display that crashed once the display has gone, in a library that does not
// check the replies it waits for (an OpenGL library making a context, or the toolkit starting
// on a display that goes). On a thread other than the window thread, the thread stays here
// while the window thread finds the display gone and ends the program, its close first (while
// the window thread goes forward); on the window thread, whose call was cut short, the
// program ends at once, without its close. Any other crash is left to the handling before (a
// core).
extern "C" void OnFault(int signal) {
  if (!DisplayFoundGoneWithinAMoment()) {
    sigaction(signal, &faultBefore, nullptr);
    return;  // the fault comes again, and is handled as before
  }
  const bool onTheWindowThread = pthread_equal(pthread_self(), windowThread);
  if (!onTheWindowThread)
    WindowThreadHeld([] { return goneEnd.load() != GoneEnd::kNobody || platform::EndingAbruptly(); }, false);
  GoneEnd nobody = GoneEnd::kNobody;
  const bool endsHere = goneEnd.compare_exchange_strong(nobody, GoneEnd::kAnotherThread) ||
                        (onTheWindowThread && nobody == GoneEnd::kWindowThread);  // its close crashed
  if (!endsHere || platform::EndingAbruptly()) {
    for (;;) ::pause();  // another thread ends the program
  }
  const bool whileStarting = starting.load();
  const WholeLine& line = whileStarting ? notOpenedLine : goneLine;
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.text, line.length);
  ::_exit(whileStarting ? kStartRefused : kEndedUnclosed);
}

// A write to the display that has gone fails as such, and the toolkit finds the broken
// connection, instead of the signal ending the program.
extern "C" void OnBrokenPipe(int) {}

void CatchCallsThatCrashOnAGoneDisplay() {
  windowThread = pthread_self();
  goneLine.Set(DisplayGoneLine() + "\n");
  notOpenedLine.Set(NotOpenedLine() + "\n");
  static const bool installed = [] {
    struct sigaction action {};
    action.sa_handler = OnFault;
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, &faultBefore);
    struct sigaction pipeBefore {};
    if (sigaction(SIGPIPE, nullptr, &pipeBefore) == 0 && pipeBefore.sa_handler == SIG_DFL) {
      action.sa_handler = OnBrokenPipe;
      sigaction(SIGPIPE, &action, nullptr);
    }
    return true;
  }();
  (void)installed;
}

}  // namespace

void EndingsWhileRunningAreCaught(const std::string& program, const std::string& display) {
  {
    std::lock_guard lock(namesLock);
    programName = program;
    displayName = display;
  }
  static const bool installed = [] {
    std::set_terminate(OnTerminate);
    // Registered after the objects made before the program started (the instance slots
    // among them), so it runs before their destructors.
    on_exit(OnExit, nullptr);
    // The X library's own end of a connection that broke (a message and exit()) while the
    // toolkit opens the display, before the toolkit puts its own in place.
    CatchXlibConnectionLoss([] { EndAsTheDisplayWent(); });
    return true;
  }();
  (void)installed;
  running.store(true);
  starting.store(true);
  KnowTheWindowThread();
  if (!display.empty()) CatchCallsThatCrashOnAGoneDisplay();
}

void ToolkitStarted() {
  starting.store(false);
  KeepXConnection();
  if (XConnectionKept()) CatchCallsThatCrashOnAGoneDisplay();
  CountTheWindowThreadsTurns();
  TellToolkitNoticesHeldBack();
}

void CatchCrashesInCallsToAGoneDisplayForTesting() { CatchCallsThatCrashOnAGoneDisplay(); }

bool ToolkitStarting() { return starting.load(); }

void ProgramReturns() {
  running.store(false);
  ForgetXConnection();
}

std::string EndingProgramName() {
  std::lock_guard lock(namesLock);
  return programName.empty() ? "the program" : programName;
}

void EndAsTheDisplayWent() {
  if (starting.load()) platform::EndAbruptly(kStartRefused, NotOpenedLine());
  const std::string line = DisplayGoneLine();
  if (!QCoreApplication::instance()) platform::EndAbruptly(kEndedUnclosed, line);  // no window thread to wait for
  if (!OnTheWindowThread()) LeaveTheEndToTheWindowThread(line);
  GoneEnd nobody = GoneEnd::kNobody;
  if (goneEnd.compare_exchange_strong(nobody, GoneEnd::kWindowThread)) CloseWithoutWindowsThenEnd(line);
  platform::EndAbruptly(kEndedUnclosed, line);
}

bool ClosingWithoutWindowsHere() { return goneEnd.load() == GoneEnd::kWindowThread && OnTheWindowThread(); }

void EndOnFatalToolkitError(const std::string& message) {
  bool onADisplay = false;
  {
    std::lock_guard lock(namesLock);
    onADisplay = !displayName.empty();
  }
  if (starting.load() && onADisplay) platform::EndAbruptly(kStartRefused, NotOpenedLine());
  platform::EndAbruptly(kEndedUnclosed, EndingProgramName() + ": " + message.substr(0, message.find('\n')));
}

void SayTheDisplayIsSlow() { SayOnceTheDisplayIsSlow(EndingProgramName(), DisplayText()); }

void EndAsTheDisplayDoesNotAnswer() {
  if (!StartOver()) platform::EndAbruptly(kStartRefused, NotOpenedLine());
  platform::EndAbruptly(kEndedUnclosed, EndingProgramName() + ": its window thread is held by " + DisplayText() +
                                            ", which does not answer; it ends without closing its windows");
}

void EndAsTheDisplayShowedNoWindow() { platform::EndAbruptly(kStartRefused, NotOpenedLine()); }

std::string AskedToEndWhileStartingLine() {
  return EndingProgramName() + ": asked to end as it started; it ends without opening its windows";
}

void EndAsAskedWhileStarting() { platform::EndAbruptly(kStartRefused, AskedToEndWhileStartingLine()); }

}  // namespace platform::ui::detail

void WhenEndingWithoutWindows(std::function<void()> work) {
  std::lock_guard lock(platform::ui::detail::windowFreeCloseLock);
  platform::ui::detail::windowFreeClose = std::move(work);
}
