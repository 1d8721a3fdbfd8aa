#pragma once
// SIGTERM, SIGINT and SIGHUP (unless started to ignore it) close a program the way its close
// command does, without questions (as when the desktop session ends), so what it holds is
// always released.
//
// Every program gets CloseMainWindow as its handler when its application starts (CWinApp);
// a program whose close takes more than its main window's close box installs its own.
//
// Whatever the handler, the layer first ends the boxes that are open: each message box
// with the answer that changes nothing (Cancel, No, or OK when it has nothing else), each
// dialog as its close box ends it. Only once their loops have returned, and the program's
// main window exists, does the handler run; so the code that asked goes on with "no" and
// the program then ends as its close box ends it. From the first signal on the program is
// ending: a message box asked for afterwards answers at once in the same way, and a
// dialog run afterwards is closed as soon as it shows.

#include <functional>

// Installs the handler, which runs on the GUI thread, once per signal that arrives (and once
// for the signals that came before, since CatchTerminationSignals). Call after the
// application object exists; a later call replaces the handler.
void CloseOnTerminationSignals(std::function<void()> close);

// Catches the signals from now on, before the toolkit exists: each is noted as a request to
// end (platform/kernel/EndRequest.h), which the start's waits hear, and which the handler
// above takes up once it is installed. CWinApp::Main does this first. A program whose window
// thread is then held by a display that does not answer ends all the same
// (detail/WindowThreadWatch.h).
void CatchTerminationSignals();

// The close box of the program: the dialogs open beside the main window get WM_CLOSE,
// then the main window does. (The modal boxes over it have gone first, see above.)
void CloseMainWindow();

// Whether the program is ending: a termination signal came, or EndBoxesThen was called.
bool ProgramEnding();

// The program ends for a reason of its own (the main program has gone): the boxes open
// go as for a termination signal, and boxes asked for from now on answer at once. `then`
// runs on the GUI thread once every box's loop has returned. Safe from any thread.
void EndBoxesThen(std::function<void()> then);

namespace platform::ui::detail {
// CWinApp::Run tells while the program's loop runs: until then a box's loop is the first.
void ProgramLoopRuns(bool running);
// Whether it runs (on the window thread).
bool ProgramLoopRunning();
}  // namespace platform::ui::detail

namespace platform::ui::testing {
// Forgets that the test process was ending, so the next test starts as a program does.
void ForgetProgramEnding();
}  // namespace platform::ui::testing
