/*
 * Runs a main program with other programs beside it, finds their windows and boxes on the desktop,
 * and hands them out once they are at rest. Open builds on Start, then waits for the program's
 * window to appear and settle; the box finders poll the program's windows the same way and give 0
 * when the time runs out. All waits go through WaitForBox, and so share one limit. Every program
 * handed out is an entry of one deque, which the destructor goes through to end them.
 */
#include "desktop/tests/ProgramsOnTheDesktop.h"

#include "platform/kernel/WindowMessages.h"
#include "utilities/testing/MainProgram.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>

namespace desktop::testing {
namespace {

using platform::ui::testing::CentredOver;
using platform::ui::testing::ToString;

// A frame that has not changed for this long, its program answering, has come to rest.
constexpr auto kSettled = std::chrono::milliseconds(600);
// How far a centre may lie from the owner's: the frames' halves are rounded.
constexpr int kCentreSlack = 2;

// A program's window as its process's top-level window table knows it (for posting to it).
HWND HandleOf(pid_t pid, const std::string& title) {
  // The upper 32 bits of a handle hold the process id: 0x000004D200000001 belongs to process 1234.
  // The title then picks one among that process's windows.
  for (const platform::TopLevelWindow& window : platform::ListTopLevelWindows())
    if (pid_t(window.handle >> 32) == pid && window.title == title) return HWND(window.handle);
  return 0;
}

}  // namespace

bool WaitForBox(const std::function<bool()>& condition) {
  return platform::ui::testing::WaitFor(condition, kBoxLimitMs);
}

ProgramsOnTheDesktop::ProgramsOnTheDesktop() {
  nexora_ = utilities::testing::StartMainProgram();
  // A failed start is only recorded here, so the object still gets built; Ready() then tells the
  // test not to go on.
  EXPECT_TRUE(nexora_) << "the main program did not start";
}

ProgramsOnTheDesktop::~ProgramsOnTheDesktop() {
  // The others end first, while the main program still runs. Entries that stand for the main
  // program own no process, so End passes over them.
  for (Program& program : programs_) End(program);
  if (nexora_ && nexora_->IsRunning()) utilities::testing::EndMainProgram(*nexora_);
}

Program* ProgramsOnTheDesktop::Start(const std::string& name, const std::vector<std::string>& arguments) {
  Program program;
  program.owned = utilities::testing::StartProgram(name, arguments);
  // Nothing is added on failure, so each entry added here has a process to end.
  if (!program.owned) return nullptr;
  program.pid = program.owned->Pid();
  programs_.push_back(std::move(program));
  return &programs_.back();
}

Program* ProgramsOnTheDesktop::Open(const std::string& name, const std::vector<std::string>& arguments) {
  Program* program = nullptr;
  if (name == "Nexora") {
    // Owning nothing keeps End from stopping the main program through this entry; the destructor
    // ends it by way of nexora_.
    programs_.push_back(Program{nullptr, nexora_->Pid()});
    program = &programs_.back();
  } else {
    program = Start(name, arguments);
  }
  // The condition stores the window it finds, so program->window is set when the wait succeeds. On
  // failure the entry stays in programs_, and a program started here is still ended by the
  // destructor.
  if (!program || !WaitForBox([&] { return (program->window = desktop_.MainWindowOf(program->pid)) != 0; }) ||
      !Settled(program->window))
    return nullptr;
  // Looked up after the window has settled, as the match needs its title. The result is not
  // required: handle stays 0 when the table never lists the window.
  WaitForBox([&] { return (program->handle = HandleOf(program->pid, desktop_.Title(program->window))) != 0; });
  return program;
}

void ProgramsOnTheDesktop::End(Program& program) {
  if (!program.owned || !program.owned->IsRunning()) return;
  kill(program.owned->Pid(), SIGTERM);
  program.owned->Wait();
}

XWindow ProgramsOnTheDesktop::ShownBox(const Program& program, const std::string& title, bool titleStart) {
  XWindow window = 0;
  const bool shown = WaitForBox([&] {
    for (XWindow candidate : desktop_.WindowsOf(program.pid)) {
      const std::string named = desktop_.Title(candidate);
      // The program's own window is left out, as its title may fit too. With titleStart, rfind
      // looks at position 0 only: "Saving" fits "Saving 40 %" but not "Now Saving". If several
      // fit, the last one listed is taken.
      if (candidate != program.window && (titleStart ? named.rfind(title, 0) == 0 : named == title) &&
          desktop_.Framed(candidate))
        window = candidate;
    }
    return window != 0;
  });
  return shown && Settled(window) ? window : 0;
}

XWindow ProgramsOnTheDesktop::ShownOwnedBox(const Program& program) {
  XWindow window = 0;
  const bool shown = WaitForBox([&] {
    // Needs program.window, which Open fills in and Start leaves 0.
    for (XWindow candidate : desktop_.WindowsOf(program.pid))
      if (candidate != program.window && desktop_.TransientFor(candidate) == program.window &&
          desktop_.Framed(candidate))
        window = candidate;
    return window != 0;
  });
  return shown && Settled(window) ? window : 0;
}

XWindow ProgramsOnTheDesktop::ShownFirstBox(const Program& program) {
  XWindow window = 0;
  const bool shown = WaitForBox([&] {
    for (XWindow candidate : desktop_.WindowsOf(program.pid))
      if (desktop_.TransientFor(candidate) != 0 && desktop_.Framed(candidate)) window = candidate;
    return window != 0;
  });
  return shown && Settled(window) ? window : 0;
}

bool ProgramsOnTheDesktop::Runs(const Program& program) const {
  return program.owned ? program.owned->IsRunning() : nexora_ && nexora_->IsRunning();
}

bool ProgramsOnTheDesktop::Settled(XWindow window) const {
  ScreenRect last = desktop_.OuterRect(window);
  auto since = std::chrono::steady_clock::now();
  return WaitForBox([&] {
    const ScreenRect now = desktop_.OuterRect(window);
    // Any change, or a missing frame, starts the quiet time again: a frame that last moves at 300
    // ms can pass at 900 ms at the earliest.
    if (!(now == last) || !desktop_.Framed(window)) {
      last = now;
      since = std::chrono::steady_clock::now();
      return false;
    }
    if (std::chrono::steady_clock::now() - since < kSettled) return false;
    // Waiting for the answer takes time in which the window may move, so the rectangle is compared
    // once more. If it differs, the next check sees the change and starts the quiet time again.
    return desktop_.Answers(window, kBoxLimitMs) && desktop_.OuterRect(window) == last;
  });
}

bool ProgramsOnTheDesktop::CloseBox(XWindow box) {
  desktop_.Close(box);
  return WaitForBox([&] {
    // No longer being viewable counts as gone, whether the box was destroyed or only hidden.
    if (!desktop_.Viewable(box)) return true;
    desktop_.Close(box);  // the first request may come before the box listens
    return false;
  });
}

void ProgramsOnTheDesktop::ExpectCentredOver(XWindow box, XWindow owner, const std::string& what) const {
  const ScreenRect frame = desktop_.OuterRect(box);
  const ScreenRect over = desktop_.OuterRect(owner);
  // The box's own size goes into the expected place, so only left and top are left to compare. An
  // expected left of 300 accepts 298 to 302.
  const ScreenRect centred = CentredOver(over, frame.width, frame.height, desktop_.Screen());
  EXPECT_LE(std::abs(frame.left - centred.left), kCentreSlack)
      << what << " at " << ToString(frame) << ", its program's window at " << ToString(over);
  EXPECT_LE(std::abs(frame.top - centred.top), kCentreSlack)
      << what << " at " << ToString(frame) << ", its program's window at " << ToString(over);
}

}  // namespace desktop::testing
