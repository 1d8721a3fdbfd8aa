#include "platform/ui/detail/EndingPaths.h"

#include "platform/kernel/AbruptEnd.h"
#include "platform/ui/EndingWithoutWindows.h"
#include "platform/ui/detail/XConnection.h"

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
// How long a thread that found the display gone waits for the window thread to find it too,
// and how long the window-free close may take (a recording's last buffers written to a slow
// disk take seconds).
constexpr auto kWindowThreadLimit = std::chrono::seconds(10);
constexpr auto kCloseLimit = std::chrono::seconds(30);
constexpr auto kLook = std::chrono::milliseconds(10);

// What a signal handler needs, set once the toolkit has started: the window thread, and the
// line of a display gone, whole.
pthread_t windowThread;
char goneLineText[1024];
size_t goneLineLength = 0;
struct sigaction faultBefore {};

std::string DisplayText() {
  std::lock_guard lock(namesLock);
  return displayName.empty() ? "its display" : "the display \"" + displayName + "\"";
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

// exit() called by a library while the program runs (the program's own end returns from Main).
void OnExit(int status, void*) {
  if (!running.load() || platform::EndingAbruptly()) return;
  platform::EndAbruptly(
      status != 0 ? status : kEndedUnclosed,
      EndingProgramName() + ": a library ended it with status " + std::to_string(status) + " before it could close");
}

bool OnTheWindowThread() {
  const QCoreApplication* application = QCoreApplication::instance();
  return application && QThread::currentThread() == application->thread();
}

std::string DisplayGoneLine() {
  return EndingProgramName() + ": " + DisplayText() + " has gone; it ends without closing its windows";
}

[[noreturn]] void WaitForTheEnd() {
  for (;;) ::pause();
}

// The close gets its time from a thread of its own, which ends the program when it is over.
void BoundTheClose(const std::string& line) {
  try {
    std::thread([line] {
      std::this_thread::sleep_for(kCloseLimit);
      platform::EndAbruptly(kEndedUnclosed, line + "; its close did not finish within 30 s");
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
    BoundTheClose(line);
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
  if (const QCoreApplication* application = QCoreApplication::instance())
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(application->thread()))
      dispatcher->wakeUp();
  const auto deadline = std::chrono::steady_clock::now() + kWindowThreadLimit;
  while (goneEnd.load() == GoneEnd::kNobody && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(kLook);
  GoneEnd nobody = GoneEnd::kNobody;
  if (!goneEnd.compare_exchange_strong(nobody, GoneEnd::kAnotherThread) && nobody == GoneEnd::kWindowThread)
    WaitForTheEnd();
  platform::EndAbruptly(kEndedUnclosed, line);
}

// A call to the display that crashed once the display has gone, in a library that does not
// check the replies it waits for (an OpenGL library making a context, say). On a thread other
// than the window thread, the thread stays here while the window thread finds the display
// gone and ends the program, its close first (10 s at most); on the window thread, whose call
// was cut short, the program ends at once, without its close. Any other crash is left to
// the handling before (a core).
extern "C" void OnFault(int signal) {
  if (!KeptXConnectionBroken()) {
    sigaction(signal, &faultBefore, nullptr);
    return;  // the fault comes again, and is handled as before
  }
  const bool onTheWindowThread = pthread_equal(pthread_self(), windowThread);
  if (!onTheWindowThread) {
    const timespec look{0, 10'000'000};
    for (int looks = 0; looks < 1000 && goneEnd.load() == GoneEnd::kNobody && !platform::EndingAbruptly(); ++looks)
      nanosleep(&look, nullptr);
  }
  GoneEnd nobody = GoneEnd::kNobody;
  const bool endsHere = goneEnd.compare_exchange_strong(nobody, GoneEnd::kAnotherThread) ||
                        (onTheWindowThread && nobody == GoneEnd::kWindowThread);  // its close crashed
  if (!endsHere || platform::EndingAbruptly()) {
    for (;;) ::pause();  // another thread ends the program
  }
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, goneLineText, goneLineLength);
  ::_exit(kEndedUnclosed);
}

// A write to the display that has gone fails as such, and the toolkit finds the broken
// connection, instead of the signal ending the program.
extern "C" void OnBrokenPipe(int) {}

void CatchCallsThatCrashOnAGoneDisplay() {
  windowThread = pthread_self();
  const std::string line = DisplayGoneLine() + "\n";
  goneLineLength = std::min(line.size(), sizeof goneLineText);
  std::memcpy(goneLineText, line.data(), goneLineLength);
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
    return true;
  }();
  (void)installed;
  running.store(true);
  starting.store(true);
}

void ToolkitStarted() {
  starting.store(false);
  KeepXConnection();
  if (XConnectionKept()) CatchCallsThatCrashOnAGoneDisplay();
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
  if (starting.load() && onADisplay)
    platform::EndAbruptly(kStartRefused, EndingProgramName() + ": could not open " + DisplayText() +
                                             "; QT_QPA_PLATFORM=offscreen runs it without one");
  platform::EndAbruptly(kEndedUnclosed, EndingProgramName() + ": " + message.substr(0, message.find('\n')));
}

}  // namespace platform::ui::detail

void WhenEndingWithoutWindows(std::function<void()> work) {
  std::lock_guard lock(platform::ui::detail::windowFreeCloseLock);
  platform::ui::detail::windowFreeClose = std::move(work);
}
