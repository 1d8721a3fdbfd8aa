#include "platform/ui/detail/EndingPaths.h"

#include "platform/kernel/AbruptEnd.h"

#include <stdlib.h>

#include <atomic>
#include <exception>
#include <mutex>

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

void ToolkitStarted() { starting.store(false); }

bool ToolkitStarting() { return starting.load(); }

void ProgramReturns() { running.store(false); }

std::string EndingProgramName() {
  std::lock_guard lock(namesLock);
  return programName.empty() ? "the program" : programName;
}

void EndAsTheDisplayWent() {
  platform::EndAbruptly(kEndedUnclosed,
                        EndingProgramName() + ": " + DisplayText() + " has gone; it ends without closing its windows");
}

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
