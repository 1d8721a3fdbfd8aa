#pragma once
// Inside the window layer: the ways a program can end while its threads run, each made an
// end that says so in one line and exits non-zero through platform::EndAbruptly, never by
// exit() (whose destructors unmap what a data thread still reads) nor by abort() (a core):
// - its display goes away: the toolkit would say so and call exit() (ToolkitNotices.cpp
//   hears it first); its windows are gone with it, so the program cannot close them, but
//   what its close does beyond them runs first (platform/ui/EndingWithoutWindows.h);
// - the toolkit meets a fatal error (qFatal);
// - an error nothing catches reaches std::terminate;
// - a library calls exit() while the program runs.
// Each gives back what the program holds of the instance (the registered work), and what
// only its close would have done (but for that window-free part) stays undone, as when it is
// killed: the main program sends back the channels an electrode test kept, and the test's
// turn goes with the process.

#include <string>

namespace platform::ui::detail {

// From the start of the program's application to its return from Main: the program's name
// for the lines, and the X display it runs on (empty on another platform). Called before the
// toolkit is started; ToolkitStarted once it has.
void EndingsWhileRunningAreCaught(const std::string& program, const std::string& display);
void ToolkitStarted();
// From ToolkitStarted on the X display: a call to the display that crashes once its
// connection has broken ends the program as the display gone, and a write to it that fails
// does not end it by SIGPIPE. For tests, which keep a connection of their own.
void CatchCrashesInCallsToAGoneDisplayForTesting();
// Whether the toolkit is being started: what it says of a display it could not open then
// is said in the one line of a fatal error that follows.
bool ToolkitStarting();
// The program returns from Main: an exit() from now on is its own. Its own connection to the
// display stays until its application is destroyed (CloseOwnConnection).
void ProgramReturns();

// The program's name for the lines ("the program" before it is known).
std::string EndingProgramName();

// The toolkit found the connection to the X display broken. On the window thread, the
// program's window-free close runs first (WhenEndingWithoutWindows), for as long as it goes
// forward; another thread leaves the end to the window thread while that thread goes forward
// (WindowThreadWatch.h). While the toolkit starts, it is a start that could not be made.
[[noreturn]] void EndAsTheDisplayWent();
// Whether this thread is the window thread running that close: what the toolkit says of the
// broken connection meanwhile is the news it already has.
bool ClosingWithoutWindowsHere();
// The toolkit met a fatal error, told in `message`. While the toolkit starts on an X display
// (which went away since the program found it answering), it is a start that could not be
// made: the line of a display that cannot be opened, and CWinApp::kExitStartRefused.
[[noreturn]] void EndOnFatalToolkitError(const std::string& message);

// What the window thread's watch (WindowThreadWatch.h) says and does:
// once for the program's life, that its display is slow to answer and that it waits for it;
void SayTheDisplayIsSlow();
// the window thread held by a display that does not answer: while the program starts, a start
// that could not be made (the line of a display that cannot be opened,
// CWinApp::kExitStartRefused); afterwards an end without its windows (status 1);
[[noreturn]] void EndAsTheDisplayDoesNotAnswer();
// a display that does not answer before it has shown a window of the program: a start that
// could not be made, as above;
[[noreturn]] void EndAsTheDisplayShowedNoWindow();
// asked to end while it starts, with nothing opened to close: the line, and the status of a
// start that was not made (also CWinApp::Main's, asked to end while it looks for its display).
std::string AskedToEndWhileStartingLine();
[[noreturn]] void EndAsAskedWhileStarting();

}  // namespace platform::ui::detail
