#pragma once
// What a process that did not do what a test waited for was doing: the stacks of its threads,
// for the test's failure to say.

#include <sys/types.h>

#include <string>

namespace utilities::testing {

// `who` and the stacks of every thread of process `pid` as the debugger reads them (a
// process held still stays held), a frame a line; where no debugger is installed, each
// thread's state and the kernel function it waits in. Bounded: a debugger that does not
// come back within a minute is ended, and what it wrote is told.
std::string Stacks(pid_t pid, const std::string& who);

}  // namespace utilities::testing
