#pragma once
// A process that has to end while its threads still run: its display has gone (the toolkit
// would call exit()), a library calls exit(), an error nothing catches reaches
// std::terminate, or its window thread is held and cannot close after a request to end.
// exit() would destroy objects its threads still use (a shared mapping a data thread waits
// on), and abort() leaves a core. It ends here instead: one line on standard error, the work
// registered below, then _exit with a status that says it did not end as asked.
//
// What a process that ended so held of other processes' state goes back anyway through
// those who look for ended holders (the main program's sweep, the next creator); the work
// registered here gives it back at once and removes what only its holder removes (the
// objects of an instance it made).

#include <string>

namespace platform {

// Registers work that gives back what this process holds. It runs on a thread of its own
// while the process's other threads may still run: it may unlink names, write shared words
// and release records, but never unmap, join or wait on anything outside it. The work runs
// in the order of registration, once, as long as it goes forward (platform/kernel/
// ThreadProgress.h), however slow the machine: what is held for a few seconds is left.
void AtAbruptEnd(void (*giveBack)());

// Writes `line` on standard error as one line (the last: standard error goes nowhere after
// it; an empty line writes nothing), runs the registered work and ends the process
// with `status`, running no exit handler and no destructor. Only the first call ends the
// process; a call from another thread meanwhile waits for that end. Not for signal handlers.
[[noreturn]] void EndAbruptly(int status, const std::string& line);

// Whether EndAbruptly has been called.
bool EndingAbruptly();

}  // namespace platform
