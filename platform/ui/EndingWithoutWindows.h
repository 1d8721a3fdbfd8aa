#pragma once
// A program whose display goes away has lost its windows with it: it cannot close them, and
// the window layer ends it without them (one line, status 1; detail/EndingPaths.h). What its
// close does beyond its windows would be lost with them: a recording's files left unfinished,
// a run's summary never written. A program registers that part of its close here; it runs
// before the program ends without its windows.
//
//   WhenEndingWithoutWindows([&dialog] { dialog.CloseWithoutWindow(); });
//   dialog.DoModal();
//   WhenEndingWithoutWindows({});

#include <functional>

// `work` runs on the window thread when that thread finds the display gone (as it next looks
// for events; a thread that found it first waits for it while it goes forward, and the
// program ends without `work` when it is held, see detail/WindowThreadWatch.h). It touches no
// window, shows nothing and runs no event loop: it stops and finishes what the program
// writes, stores what the user would miss (a run's result, the settings), and gives back what
// only this program can. The program's other threads still run meanwhile. It runs as long as
// it goes forward, however slow the machine or the disk (work it waits for marks itself,
// platform/kernel/ThreadProgress.h: AwaitedWork); held (in a wait for something that does not
// come), the program ends without the rest. It never runs when the window thread is held (a
// display held still, say) and the program has to end without it. A later call replaces the work; an empty one removes it (before what
// the work uses goes).
void WhenEndingWithoutWindows(std::function<void()> work);
