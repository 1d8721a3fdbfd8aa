#pragma once
// The suite's programs beside the real main program on a desktop under a window manager, as a
// user meets their boxes: a program started and its window come to rest, a box of it found
// by its title or as the one over its window, closed as its close box does, and looked at as
// the user sees it (the frame's outer rectangle, title bar included).

#include "platform/kernel/Process.h"
#include "platform/kernel/WindowMessages.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/ui/Types.h"
#include "platform/ui/testing/Desktop.h"

#include <sys/types.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace desktop::testing {

using platform::ui::testing::Desktop;
using platform::ui::testing::ScreenRect;
using platform::ui::testing::XWindow;

// Only keeps a broken run from hanging: every wait ends as soon as its condition holds.
constexpr int kBoxLimitMs = 120000;

bool WaitForBox(const std::function<bool()>& condition);

struct Program {
  std::unique_ptr<platform::ChildProcess> owned;  // null for the main program
  pid_t pid = 0;
  XWindow window = 0;
  HWND handle = 0;
};

class ProgramsOnTheDesktop {
 public:
  ProgramsOnTheDesktop();
  ~ProgramsOnTheDesktop();

  Desktop& desktop() { return desktop_; }
  bool Ready() const { return nexora_ && desktop_.WindowManagerRunning(); }

  // The main program, or a program of build/bin started now, once its window has come to rest.
  Program* Open(const std::string& name, const std::vector<std::string>& arguments = {});
  // A program of build/bin started now, before its window shows (it may first show a box).
  Program* Start(const std::string& name, const std::vector<std::string>& arguments = {});
  // Ends a program started here as SIGTERM does, and waits until it has.
  void End(Program& program);

  // A box of the program titled `title` (or, with `titleStart`, whose title starts so: a
  // progress window's gives its percentage) over its window, once it is shown framed and has
  // come to rest.
  XWindow ShownBox(const Program& program, const std::string& title, bool titleStart = false);
  // The one box of the program over its window (transient for it), once it is shown framed
  // and has come to rest.
  XWindow ShownOwnedBox(const Program& program);
  // A box of the program shown before its window (transient for a window nobody sees yet).
  XWindow ShownFirstBox(const Program& program);

  // Whether the program still runs.
  bool Runs(const Program& program) const;
  // The frame stays as it is for a while, and the program has taken in everything before.
  bool Settled(XWindow window) const;
  // Closes a box as its close box does, and waits until it is gone.
  bool CloseBox(XWindow box);
  // Centred over the owner's frame, as near as the screen holds it whole.
  void ExpectCentredOver(XWindow box, XWindow owner, const std::string& what) const;

 private:
  platform::testing::TestEnvironment env_;
  Desktop desktop_;
  std::unique_ptr<platform::ChildProcess> nexora_;
  std::deque<Program> programs_;  // stays where it is as programs are added
};

}  // namespace desktop::testing
