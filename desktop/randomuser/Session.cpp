/*
 * Runs one program under random input and collects what goes wrong. Run starts the main program if
 * needed, then loops: start the program again if it has ended, wait for a window, choose the
 * action of the current step, perform it, and check that the window still answers. Sleeping goes
 * mostly through PauseWatching, which calls Watch when a sample is due, so errors, sanitizer
 * reports and memory are looked at during waits too. A pid of 0 or less marks a process as not
 * running, and most methods rely on it. Find records a failure; Finish ends everything and Report
 * prints the result.
 */
#include "desktop/randomuser/Session.h"

#include "desktop/randomuser/Choices.h"
#include "desktop/randomuser/Instance.h"

#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <thread>

namespace randomuser {

namespace {

namespace fs = std::filesystem;
using platform::ui::testing::ScreenRect;
using Clock = std::chrono::steady_clock;

// A start of the main program or of a program takes tens of seconds on a loaded machine; a
// window not shown after this long is one the user never sees.
constexpr int kStartLimitMs = 180000;
// A program that ends this soon after its start, again and again, cannot be driven.
constexpr auto kQuickEnd = std::chrono::seconds(10);
// Counted on end; one longer life, or one with a step done, sets the count back to 0.
constexpr int kQuickEndsAllowed = 5;
// Stacks taken of a program not answering: the first few show where it is held.
constexpr int kStacksKept = 3;

// The C library knows no short name for some numbers, real-time signals among them; those are
// printed as a number.
std::string SignalName(int signal) {
  const char* name = sigabbrev_np(signal);
  return name ? std::string("SIG") + name : "signal " + std::to_string(signal);
}

std::string Hex(unsigned long window) {
  std::ostringstream text;
  text << "0x" << std::hex << window;
  return text.str();
}

int Within(int start, int length, double fraction) {
  return start + std::clamp(int(fraction * length), 0, std::max(length - 1, 0));
}

std::string FirstLineWith(const std::string& path, const std::string& marker) {
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);)
    if (line.find(marker) != std::string::npos) return line;
  return "";
}

}  // namespace

Session::Session(const Options& options)
    : options_(options),
      scratch_(options.scratch, options.program, options.suppressions),
      log_(scratch_.Folder() + "/actions.log") {
  // Besides the scratch folder, /dev has to be writable because shared-memory objects live in
  // /dev/shm.
  writable_ = {scratch_.Folder(), "/dev", "/proc"};
  program_.name = options_.program;
  program_.memory = MemoryTrend(options_.risingSamples);
}

Session::~Session() = default;

double Session::Seconds() const { return std::chrono::duration<double>(Clock::now() - begun_).count(); }

// The line is flushed at once, so the log is complete up to the last action even if the run itself
// is cut off.
void Session::Log(const std::string& line) {
  std::ostringstream text;
  text << "[seed " << options_.seed << " step " << step_ << " +" << std::fixed << std::setprecision(1) << Seconds()
       << "s] " << line;
  log_ << text.str() << std::endl;
}

void Session::Note(const std::string& what) { Log("note: " + what); }

// Each call adds to findings_, and one entry there makes Run return 1. Use Note for what is worth
// a line but is no failure.
void Session::Find(const std::string& what) {
  std::ostringstream text;
  text << "step " << step_ << " (+" << std::fixed << std::setprecision(1) << Seconds() << " s";
  if (!lastAction_.empty()) text << ", after " << lastAction_;
  text << "): " << what;
  findings_.push_back(text.str());
  Log("FOUND: " + what);
  std::cerr << "random user: " << options_.program << ": " << text.str() << std::endl;
}

// A number of steps, when given, takes the place of the time limit.
bool Session::Done() const {
  if (gaveUp_) return true;
  if (options_.steps) return step_ >= *options_.steps;
  return Seconds() >= options_.minutes * 60;
}

bool Session::StartMainProgram() {
  Process nexora;
  nexora.name = "Nexora (headless)";
  nexora.memory = MemoryTrend(options_.risingSamples);
  nexora.start = 1;
  const std::string errors = scratch_.ErrorFile("Nexora-headless", 1);
  // Its allocations' stacks unwound whole, down into the toolkit's offscreen platform, whose
  // screen is never freed: the leak sanitizer's suppressions name that library.
  const std::string sanitizer = getenv("ASAN_OPTIONS") ? getenv("ASAN_OPTIONS") : "";
  // Set for this one start and put back straight after it: Start has copied the environment by the
  // time it returns, and the driven program should not get the slower unwinding.
  setenv("ASAN_OPTIONS", (sanitizer + ":fast_unwind_on_malloc=0").c_str(), 1);
  const auto pid = Start(options_.bin + "/Nexora", {}, errors, "offscreen", writable_);
  setenv("ASAN_OPTIONS", sanitizer.c_str(), 1);
  if (!pid) return false;
  nexora.pid = *pid;
  nexora.started = Clock::now();
  // Stored before the wait below, so that Finish can still end the process if the instance does
  // not get ready.
  nexora_ = std::move(nexora);
  Log("started the main program headless, pid " + std::to_string(*pid));
  // Of the programs, TavrelGUI alone needs the instrument to announce itself as a file player.
  return InstanceReady(kStartLimitMs, options_.program == "TavrelGUI");
}

bool Session::StartProgram() {
  ++program_.start;
  const std::string errors = scratch_.ErrorFile(options_.program, program_.start);
  const auto pid = Start(options_.bin + "/" + options_.program, options_.arguments, errors, "xcb", writable_);
  if (!pid) return false;
  program_.pid = *pid;
  program_.started = Clock::now();
  // A new process begins with a fresh trend and its own single memory report; samples of the start
  // before it would make a false rise or hide a real one.
  program_.memory = MemoryTrend(options_.risingSamples);
  program_.memoryReported = false;
  program_.stepsDone = 0;
  Log("started " + options_.program + " (start " + std::to_string(program_.start) + "), pid " + std::to_string(*pid));
  if (options_.debugger) WatchUnderDebugger(program_);
  return true;
}

std::vector<unsigned long> Session::ShownWindows() const {
  std::vector<unsigned long> shown;
  if (program_.pid <= 0) return shown;
  // From the bottom of the stack to its top.
  const std::vector<unsigned long> stack = desktop_.StackingOrder();
  for (unsigned long window : desktop_.WindowsOf(program_.pid)) {
    if (desktop_.Viewable(window)) shown.push_back(window);
  }
  // Orders by place in the stack, so back() is the topmost window. A window the stack does not
  // list compares as its end and so sorts last, as if on top.
  std::sort(shown.begin(), shown.end(), [&](unsigned long a, unsigned long b) {
    return std::find(stack.begin(), stack.end(), a) < std::find(stack.begin(), stack.end(), b);
  });
  return shown;
}

std::vector<unsigned long> Session::OpenPopups() const {
  std::vector<unsigned long> popups;
  if (program_.pid <= 0) return popups;
  const std::vector<unsigned long> managed = desktop_.ManagedWindows();
  for (unsigned long window : desktop_.UnmanagedWindowsOf(program_.pid)) {
    const bool isManaged = std::find(managed.begin(), managed.end(), window) != managed.end();
    // Windows of four pixels or less either way are left out, since there is nothing in them for a
    // user to click.
    const ScreenRect rect = desktop_.ClientRect(window);
    if (!isManaged && desktop_.Viewable(window) && rect.width > 4 && rect.height > 4) popups.push_back(window);
  }
  return popups;
}

// Falls back on the topmost shown window when the desktop names no main one, and gives 0 when
// there is neither.
unsigned long Session::MainWindow() const {
  const unsigned long main = desktop_.MainWindowOf(program_.pid);
  if (main) return main;
  const std::vector<unsigned long> shown = ShownWindows();
  return shown.empty() ? 0 : shown.back();
}

// True once a window is shown. False means the program ended or was killed here; its pid is then
// -1, and Run's next round starts it again.
bool Session::AwaitWindow() {
  const auto deadline = Clock::now() + std::chrono::milliseconds(kStartLimitMs);
  while (Clock::now() < deadline) {
    if (!ShownWindows().empty()) return true;
    // A window the user minimised is given back, as a click on its entry in a task bar does.
    for (unsigned long window : desktop_.WindowsOf(program_.pid)) {
      desktop_.Activate(window);
      PauseWatching(500);
      if (!ShownWindows().empty()) return true;
    }
    // Looked at in each round, so that a program ending during its start is reported as ended and
    // not as showing no window after three minutes.
    if (CheckEnded(program_, false)) return false;
    PauseWatching(200);
  }
  Find(options_.program + " shows no window " + std::to_string(kStartLimitMs / 1000) + " s after " +
       (ShownWindows().empty() && desktop_.WindowsOf(program_.pid).empty() ? "its start" : "it was minimised"));
  TakeStacks(program_, "no window");
  kill(program_.pid, SIGKILL);
  waitpid(program_.pid, nullptr, 0);
  // The process was reaped just above, without CheckEnded, so its kill is not reported a second
  // time as an end by SIGKILL.
  program_.pid = -1;
  return false;
}

// Sleeps in slices of at most 100 ms, so a due sample is late by little. The 1 ms added to the
// rest keeps a remainder below a millisecond, which is cut to 0, from turning the loop into a busy
// one.
void Session::PauseWatching(int ms) {
  const auto until = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min<int64_t>(
        100, std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count() + 1)));
    if (Clock::now() - lastSample_ >= std::chrono::seconds(options_.sampleSeconds)) Watch();
  }
}

// True when the process is not running, also when that was known before. The first call after the
// end reaps it, reports it and clears the pid, so one end gives one report. `asked` changes only
// the wording: a signal or a nonzero status is a finding either way.
bool Session::CheckEnded(Process& process, bool asked) {
  if (process.pid <= 0) return true;
  const std::optional<int> status = Ended(process.pid);
  if (!status) return false;
  const double lived = std::chrono::duration<double>(Clock::now() - process.started).count();
  std::ostringstream what;
  what << process.name << " (start " << process.start << ", pid " << process.pid << ") ended";
  if (const int signal = SignalOf(*status)) {
    what << " by " << SignalName(signal) << " after " << std::fixed << std::setprecision(1) << lived << " s";
    Find(what.str());
  } else if (*status != 0) {
    what << " with status " << *status << (asked ? " when asked to end" : " by itself");
    Find(what.str());
  } else {
    what << " with status 0" << (asked ? " when asked to end" : " by itself");
    Note(what.str());
  }
  // A program the user ended (Escape in a one-box program, its Exit) is started again; one
  // that ends soon after its start with no step done on it, again and again, cannot be driven.
  const bool quick = Clock::now() - process.started < kQuickEnd && process.stepsDone == 0;
  // Run gives up once this reaches kQuickEndsAllowed. The steps done matter because a program
  // closed by the user's first action has ended quickly but can be driven.
  quickEnds_ = quick ? quickEnds_ + 1 : 0;
  memory_.push_back(process.name + " start " + std::to_string(process.start) + ": " + process.memory.Summary());
  // Cleared before Watch, which would otherwise look for the memory of a process that no longer
  // exists.
  process.pid = -1;
  Watch();
  return true;
}

void Session::TakeStacks(const Process& process, const std::string& why) {
  // Counted even where gdb is missing, so that the attempts made by CheckAnswers stay within
  // kStacksKept and the note is not repeated through the whole run.
  ++stacksTaken_;
  const std::string file = scratch_.Folder() + "/stacks-" + std::to_string(process.pid) + "-step" +
                           std::to_string(step_) + ".txt";
  if (access("/usr/bin/gdb", X_OK) != 0) {
    Note("no stacks of " + process.name + " (" + why + "): gdb is not installed");
    return;
  }
  const auto gdb = Start("/usr/bin/gdb",
                         {"-batch", "-nx", "-p", std::to_string(process.pid), "-ex", "thread apply all bt"}, file,
                         "offscreen", {}, true);  // confined, it could not trace a program confined on its own
  if (!gdb) return;
  // The traced process stands still while gdb is attached, so the wait is bounded. Ended reaps gdb
  // when it finishes in time; past the deadline it is killed and reaped here.
  const auto deadline = Clock::now() + std::chrono::seconds(120);
  while (!Ended(*gdb) && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  if (Clock::now() >= deadline) {
    kill(*gdb, SIGKILL);
    waitpid(*gdb, nullptr, 0);
  }
  Note("stacks of " + process.name + " (" + why + ") in " + file);
  stacks_.push_back(file + " (" + process.name + ", " + why + ")");
}

// Starts gdb and does not wait for it or keep its pid: it stays attached for the program's life,
// and EndEveryDescendant takes care of one left at the end.
void Session::WatchUnderDebugger(const Process& process) {
  if (access("/usr/bin/gdb", X_OK) != 0) return;
  const std::string file = scratch_.Folder() + "/signal-stacks-" + std::to_string(process.pid) + ".txt";
  // The debugger lets every signal through but those that end a program by a fault, where it
  // stops it and takes the stacks, then lets it go on into that end.
  Start("/usr/bin/gdb",
        {"-batch", "-nx", "-p", std::to_string(process.pid), "-ex", "handle all nostop noprint pass", "-ex",
         "handle SIGSEGV SIGABRT SIGBUS SIGFPE SIGILL stop print", "-ex", "continue", "-ex", "thread apply all bt"},
        file, "offscreen", {}, true);
  stacks_.push_back(file + " (" + process.name + " start " + std::to_string(process.start) + ", at a fault's signal)");
}

// A window that is slow to answer gives one finding with the time it took; one that stays silent
// up to hungLimitMs gets its program killed. A window that closes or a program that ends meanwhile
// is no hang, so both are looked at before anything is reported.
void Session::CheckAnswers(const std::string& after) {
  const unsigned long window = MainWindow();
  if (!window || desktop_.Answers(window, options_.pingLimitMs)) return;
  if (CheckEnded(program_, false) || !desktop_.Viewable(window)) return;
  // Set back by the ping that has just failed, so the time counts from when it was sent. With a
  // ping limit of 5 s and an answer 3 s after this line, the finding says 8 s. Time spent on
  // taking stacks counts as well.
  const auto since = Clock::now() - std::chrono::milliseconds(options_.pingLimitMs);
  // Where its window thread is held, while it is: the first few times of a run.
  if (stacksTaken_ < kStacksKept) TakeStacks(program_, "not answering a ping after " + after);
  while (Clock::now() - since < std::chrono::milliseconds(options_.hungLimitMs)) {
    Watch();
    if (desktop_.Answers(window, options_.pingLimitMs)) {
      const double took = std::chrono::duration<double>(Clock::now() - since).count();
      std::ostringstream what;
      what << "window " << Hex(window) << " \"" << desktop_.Title(window) << "\" did not answer a ping for "
           << options_.pingLimitMs / 1000 << " s after " << after << " (it answered after " << std::fixed
           << std::setprecision(1) << took << " s)";
      Find(what.str());
      return;
    }
    if (CheckEnded(program_, false) || !desktop_.Viewable(window)) return;
  }
  Find("window " + Hex(window) + " \"" + desktop_.Title(window) + "\" did not answer a ping for " +
       std::to_string(options_.hungLimitMs / 1000) + " s after " + after + ": killed");
  TakeStacks(program_, "not answering");
  kill(program_.pid, SIGKILL);
  waitpid(program_.pid, nullptr, 0);
  program_.pid = -1;
}

// Asks the program to end and waits up to hungLimitMs, with CheckEnded reporting how it ended. A
// program that outlasts this is a finding, has its stacks taken while it still exists, and is then
// killed. On return the pid is -1 in each case.
void Session::Terminate(const std::string& why) {
  if (program_.pid <= 0) return;
  Log("SIGTERM to " + options_.program + " (" + why + ")");
  kill(program_.pid, SIGTERM);
  const auto deadline = Clock::now() + std::chrono::milliseconds(options_.hungLimitMs);
  while (Clock::now() < deadline) {
    if (CheckEnded(program_, true)) return;
    PauseWatching(100);
  }
  Find(options_.program + " still runs " + std::to_string(options_.hungLimitMs / 1000) + " s after SIGTERM: killed");
  TakeStacks(program_, "not ending");
  kill(program_.pid, SIGKILL);
  waitpid(program_.pid, nullptr, 0);
  program_.pid = -1;
}

// Does nothing when one of the program's shown windows is active already, so that a box keeps the
// keys it would get from a user. Activation is up to the window manager, so the wait ends after 2
// s whether or not it happened.
void Session::FocusOn(unsigned long window) {
  const std::vector<unsigned long> shown = ShownWindows();
  const unsigned long active = desktop_.ActiveWindow();
  if (std::find(shown.begin(), shown.end(), active) != shown.end()) return;
  desktop_.Activate(window);
  const auto deadline = Clock::now() + std::chrono::seconds(2);
  while (desktop_.ActiveWindow() != window && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// Resolves the fractions against the window as it is at this moment, and does the action. `where`
// holds the resolved place for the log; kinds that do not act at a point replace it with their own
// text.
void Session::Perform(const Action& action, unsigned long window) {
  const ScreenRect client = desktop_.ClientRect(window);
  const ScreenRect screen = desktop_.Screen();
  const int x = Within(client.left, client.width, action.x);
  const int y = Within(client.top, client.height, action.y);
  std::ostringstream where;
  where << " at " << x << "," << y << " in " << Hex(window) << " \"" << desktop_.Title(window) << "\" "
        << platform::ui::testing::ToString(client);
  switch (action.kind) {
    case ActionKind::Click:
      hands_.Click(x, y, 1);
      break;
    case ActionKind::DoubleClick:
      hands_.Click(x, y, 1, 2);
      break;
    case ActionKind::RightClick:
      hands_.Click(x, y, 3);
      break;
    case ActionKind::Wheel:
      hands_.Click(x, y, action.button, action.count);
      break;
    case ActionKind::Drag: {
      const int toX = Within(client.left, client.width, action.x2);
      const int toY = Within(client.top, client.height, action.y2);
      hands_.Drag(x, y, toX, toY);
      where << " to " << toX << "," << toY;
      break;
    }
    case ActionKind::Key:
    case ActionKind::Accelerator:
    case ActionKind::Text:
      FocusOn(window);
      for (const Key& key : action.keys) hands_.Type(key);
      break;
    case ActionKind::Menu: {
      FocusOn(window);
      if (action.keys.empty() || action.keys.front().name != "F10") {
        // The menu bar is the client area's top band, its menus at its left.
        const int barX = Within(client.left, std::min(client.width, 400), action.x);
        // The bar's x is limited to the leftmost 400 pixels: in a client area 1000 wide, a
        // fraction of 0.5 clicks 200 pixels from its left. Eight pixels down is inside the top
        // band.
        hands_.Click(barX, client.top + 8, 1);
        where.str("");
        where << " at " << barX << "," << client.top + 8 << " in " << Hex(window);
      }
      for (const Key& key : action.keys) {
        hands_.Type(key);
        // Gives the menu time to open or move before the next key reaches it.
        std::this_thread::sleep_for(std::chrono::milliseconds(80));
      }
      break;
    }
    case ActionKind::Resize: {
      // At least 200 by 150, at most the screen. On a screen 1920 wide, a fraction of 0.5 gives a
      // width of 1060, which leaves 860 for the position, so x at 0.5 puts the frame at 430 and
      // all of it stays on the screen.
      const int width = 200 + int(action.x2 * std::max(screen.width - 200, 1));
      const int height = 150 + int(action.y2 * std::max(screen.height - 150, 1));
      const ScreenRect frame{int(action.x * std::max(screen.width - width, 0)),
                             int(action.y * std::max(screen.height - height, 0)), width, height};
      desktop_.MoveOuter(window, frame);
      where.str("");
      where << " " << Hex(window) << " to " << platform::ui::testing::ToString(frame);
      break;
    }
    case ActionKind::MoveByTitle: {
      // Up to a quarter of the screen each way: at 1920 wide, a fraction of 0.75 moves the window
      // 240 to the right and 0.25 moves it 240 to the left.
      const int dx = int((action.x2 - 0.5) * screen.width / 2);
      const int dy = int((action.y2 - 0.5) * screen.height / 2);
      desktop_.DragTitleBar(window, dx, dy, 3000);
      where.str("");
      where << " " << Hex(window) << " by " << dx << "," << dy;
      break;
    }
    case ActionKind::Maximise: {
      using Direction = platform::ui::testing::Desktop::Direction;
      const bool both = action.direction == 0;
      const Direction direction = action.direction == 1 ? Direction::Across : Direction::Down;
      // The state is read first and then reversed, so the same draw maximises a normal window and
      // restores a maximised one.
      const bool now = both ? desktop_.Maximized(window) : desktop_.Maximized(window, direction);
      if (both) desktop_.Maximize(window, !now);
      if (!both) desktop_.Maximize(window, !now, direction);
      where.str("");
      where << " " << Hex(window) << (now ? " restored" : " maximised");
      break;
    }
    case ActionKind::Activate:
      desktop_.Activate(window);
      break;
    case ActionKind::CloseBox:
      desktop_.Close(window);
      break;
    case ActionKind::Pause:
    case ActionKind::Terminate:
      where.str("");
      break;
  }
  // Kept for Find, which names it as what came before a finding, and for Run, which passes it to
  // CheckAnswers. The log line sets the draw and the resolved place side by side.
  lastAction_ = std::string(Name(action.kind)) + where.str() + " (step " + std::to_string(step_) + ")";
  Log(Describe(action) + " =>" + where.str());
}

// Picks the window an action goes to, performs it and waits out its pause. SIGTERM needs no window
// and is dealt with first.
void Session::Step(const Action& action) {
  if (action.kind == ActionKind::Terminate) {
    lastAction_ = "SIGTERM (step " + std::to_string(step_) + ")";
    Log(Describe(action));
    Terminate("drawn");
    return;
  }
  // An open menu or list takes most of the pointer's and keys' steps, as it takes a user's.
  const std::vector<unsigned long> popups = OpenPopups();
  const std::vector<unsigned long> shown = ShownWindows();
  // Kinds that act on a frame are kept off popups, which have no title bar or close box of their
  // own.
  const bool onPopup = !popups.empty() && action.window < 0.6 &&
                       action.kind != ActionKind::Resize && action.kind != ActionKind::MoveByTitle &&
                       action.kind != ActionKind::Maximise && action.kind != ActionKind::CloseBox &&
                       action.kind != ActionKind::Activate;
  // One fraction decides both the group and the place in it, so each branch stretches its part
  // back to the full range. With two popups 0.45 gives 0.45 / 0.6 * 2 = 1.5, the second; with
  // three shown windows 0.8 gives 0.2 / 0.4 * 3 = 1.5, the middle one.
  unsigned long window = 0;
  if (onPopup) {
    window = popups[std::min(popups.size() - 1, size_t(action.window / 0.6 * popups.size()))];
  } else if (!shown.empty()) {
    // Most often the one on top (a box over its window), else any of them.
    window = action.window < 0.6 ? shown.back()
                                 : shown[std::min(shown.size() - 1, size_t((action.window - 0.6) / 0.4 * shown.size()))];
  }
  // With no window left to act on, the step is spent without an action, and Run still counts it.
  if (!window) return;
  Perform(action, window);
  ++program_.stepsDone;
  PauseWatching(action.pauseMs);
}

// Reads what each error file gained since the last look. errorsRead_ keeps an offset for each
// path, starting at 0 for a file not seen before.
void Session::WatchErrors() {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(scratch_.Folder() + "/stderr", error)) {
    const std::string path = entry.path().string();
    std::ifstream in(path);
    std::streamoff& read = errorsRead_[path];
    in.seekg(read);
    std::string line;
    // Reaching the end of the file means the last line has no newline yet; it is left unread, with
    // the offset before it, and taken whole next time.
    while (std::getline(in, line) && !in.eof()) {
      read = in.tellg();
      // One finding for each kind of line: the same words with other numbers are counted.
      std::string kind = line;
      // Digits are replaced one by one: "timer 12 late" and "timer 57 late" both become "timer ##
      // late", so the first is a finding and the second only raises the count that Report prints.
      std::replace_if(kind.begin(), kind.end(), [](char c) { return c >= '0' && c <= '9'; }, '#');
      if (errorLines_[kind]++ == 0) Find("standard error of " + entry.path().filename().string() + ": " + line);
    }
  }
}

void Session::WatchSanitizers() {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(scratch_.SanitizerFolder(), error)) {
    const std::string path = entry.path().string();
    if (entry.file_size(error) == 0 || sanitizerFiles_.count(path)) continue;
    // A report says ERROR (the address and leak sanitizers) or "runtime error" (undefined
    // behaviour); a file may be written before the report is whole: looked at again later.
    const std::string summary = FirstLineWith(path, "SUMMARY");
    // Without its summary line the file is not marked as seen, so the next look reads it again.
    if (summary.find("SUMMARY") == std::string::npos) continue;
    sanitizerFiles_.insert(path);
    Find("sanitizer report " + path + ": " + summary);
  }
}

// Adds one sample to the process's trend and to memory.csv. A process that has just ended yields
// no value and is passed over.
void Session::SampleMemory(Process& process) {
  if (process.pid <= 0) return;
  const std::optional<uint64_t> kilobytes = AnonymousKilobytes(process.pid);
  if (!kilobytes) return;
  process.memory.Add(*kilobytes);
  std::ofstream(scratch_.Folder() + "/memory.csv", std::ios::app)
      << std::fixed << std::setprecision(1) << Seconds() << "," << process.name << "," << process.start << ","
      << process.pid << "," << *kilobytes << "\n";
  // The idle run keeps the mappings at the first sample, and Finish keeps them at the end, so that
  // the two can be compared to see what grew.
  if (options_.idle && process.memory.Samples().size() == 1) KeepMappings(process, "first");
  // Under the address sanitizer memory freed is held in quarantine and rises by design: its
  // samples are kept, and leaks are the leak sanitizer's to report.
  if (options_.build != "sanitizer" && process.memory.RisesAtEverySample() && !process.memoryReported) {
    // Reported once for each start; the trend would otherwise give a new finding at every further
    // sample.
    process.memoryReported = true;
    Find("anonymous memory of " + process.name + " rises at every sample: " + process.memory.Summary());
  }
}

void Session::KeepMappings(const Process& process, const std::string& when) {
  // Read as a stream: the kernel gives its files no size to copy by.
  std::ifstream in("/proc/" + std::to_string(process.pid) + "/smaps");
  std::ofstream(scratch_.Folder() + "/smaps-" + std::to_string(process.pid) + "-" + when + ".txt") << in.rdbuf();
}

void Session::Watch() {
  // Taken before the work, so the time the looks need does not push the next sample back.
  lastSample_ = Clock::now();
  WatchErrors();
  WatchSanitizers();
  SampleMemory(program_);
  if (nexora_) SampleMemory(*nexora_);
}

// Returns 0 when nothing was found, 1 when something was, and 2 when the run could not be set up.
// `stop` may be set from outside at any moment; it is read between rounds, so a step under way is
// finished first.
int Session::Run(const volatile bool& stop) {
  begun_ = lastSample_ = Clock::now();
  Log("random user: seed " + std::to_string(options_.seed) + ", program " + options_.program + ", screen " +
      options_.screen + ", " + options_.build + " build" + (options_.idle ? ", idle" : "") +
      (CanConfineWrites() ? "" : ", writes not confined (the kernel has no Landlock)"));
  if (!desktop_.Connected() || !hands_.Connected()) {
    std::cerr << "random user: no X display to run on (DISPLAY " << (getenv("DISPLAY") ? getenv("DISPLAY") : "unset")
              << ")" << std::endl;
    return 2;
  }
  // Must come before the first start: a process orphaned earlier would go to another parent, where
  // EndEveryDescendant cannot find it.
  AdoptOrphans();
  if (options_.program != "Nexora" && !options_.withoutMainProgram && !StartMainProgram()) {
    Find("the main program did not get its instance running within " + std::to_string(kStartLimitMs / 1000) + " s");
    Finish();
    Report();
    return 2;
  }
  if (!StartProgram()) {
    std::cerr << "random user: could not start " << options_.bin << "/" << options_.program << std::endl;
    Finish();
    return 2;
  }
  while (!Done() && !stop) {
    // The driven program depends on the main program's instance, so there is nothing to go on with
    // once that has ended.
    if (nexora_ && CheckEnded(*nexora_, false)) {
      Find("the main program ended: the run stops");
      break;
    }
    // Also true when the program was killed or terminated in an earlier round. Starting it again
    // does not move step_, so restarts take no step numbers and the sequence of actions stays that
    // of the seed.
    if (CheckEnded(program_, false) || program_.pid <= 0) {
      if (quickEnds_ >= kQuickEndsAllowed) {
        Find(options_.program + " ended within " + std::to_string(kQuickEnd.count()) + " s of its start " +
             std::to_string(quickEnds_) + " times on end: the run stops");
        break;
      }
      if (!StartProgram()) break;
      continue;
    }
    // Either way out of a failed wait leaves no process, and the next round starts one.
    if (!AwaitWindow()) continue;
    if (options_.idle) {
      PauseWatching(1000);
      continue;
    }
    const Action action = ChooseAction(options_.seed, options_.program, step_);
    Step(action);
    // After a SIGTERM step there is no program left to ping.
    if (program_.pid > 0) CheckAnswers(lastAction_);
    // Lines and reports are looked for after every step, so that each finding names the step
    // it came after; memory only at its sampling times.
    WatchErrors();
    WatchSanitizers();
    ++step_;
  }
  // A step may have ended with something held down, and the X server would keep it so for whoever
  // uses the display next.
  hands_.LetGo();
  Finish();
  Report();
  return findings_.empty() ? 0 : 1;
}

// The order matters: mappings are read while the processes still live, the program ends before the
// main program it is attached to, and remaining descendants end last. Setting lastAction_ first
// makes findings from here on name the run's end and not the last step.
void Session::Finish() {
  lastAction_ = "the run's end";
  if (options_.idle && program_.pid > 0) KeepMappings(program_, "last");
  if (options_.idle && nexora_ && nexora_->pid > 0) KeepMappings(*nexora_, "last");
  Terminate("the run's end");
  if (nexora_ && nexora_->pid > 0) {
    Log("SIGTERM to the main program (the run's end)");
    kill(nexora_->pid, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::milliseconds(options_.hungLimitMs);
    while (!CheckEnded(*nexora_, true) && Clock::now() < deadline) PauseWatching(100);
    // CheckEnded sets the pid to -1 when the process ends, so a pid still set here means that the
    // time ran out.
    if (nexora_->pid > 0) {
      Find("the main program still runs " + std::to_string(options_.hungLimitMs / 1000) + " s after SIGTERM: killed");
      TakeStacks(*nexora_, "not ending");
      kill(nexora_->pid, SIGKILL);
      waitpid(nexora_->pid, nullptr, 0);
      nexora_->pid = -1;
    }
  }
  for (const std::string& left : EndEveryDescendant(30000)) Note("still running at the end, ended: " + left);
  // A last look once all processes are gone, because leak reports are written as a process exits.
  Watch();
  // Looked for after the last process has ended, so no object found here can still be in use. They
  // are removed after being reported, to leave nothing for later runs.
  const std::vector<std::string> objects = scratch_.SharedObjects();
  if (!objects.empty()) {
    std::string names;
    for (const std::string& name : objects) names += " " + name;
    Find("shared-memory objects left in /dev/shm after every program ended:" + names);
    scratch_.RemoveSharedObjects();
  }
}

// The replay line gives the steps actually done as its limit, so a run ended by time or by a stop
// can be repeated over the same steps.
void Session::Report() const {
  std::ostringstream text;
  text << "random user: " << options_.program << ", seed " << options_.seed << ", " << step_ << " steps in "
       << std::fixed << std::setprecision(0) << Seconds() << " s, screen " << options_.screen << ", "
       << options_.build << " build, " << program_.start << (program_.start == 1 ? " start" : " starts") << ": "
       << (findings_.empty() ? "nothing found" : std::to_string(findings_.size()) + " found") << "\n";
  for (const std::string& finding : findings_) text << "  FOUND " << finding << "\n";
  // A line seen once is among the findings already; only repeated kinds are listed here, with
  // their counts.
  for (const auto& [kind, count] : errorLines_)
    if (count > 1) text << "  standard error, " << count << " times: " << kind << "\n";
  for (const std::string& line : memory_) text << "  memory " << line << "\n";
  for (const std::string& file : stacks_) text << "  stacks " << file << "\n";
  text << "  log " << scratch_.Folder() << "/actions.log\n";
  text << "  replay: scripts/random-user.sh --seed " << options_.seed << " --steps " << step_
       << (options_.screen.empty() ? "" : " --screen " + options_.screen)
       << (options_.build == "sanitizer" ? " --sanitizer" : "") << " " << options_.program << "\n";
  std::cout << text.str() << std::flush;
  std::ofstream(scratch_.Folder() + "/report.txt") << text.str();
}

}  // namespace randomuser
