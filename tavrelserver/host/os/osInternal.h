#pragma once
// What the modules of the operating-system layer share among themselves.

#include <string>

namespace osdetail {

// The FIFO of the named pipe `name` in the runtime folder; empty when there is no
// runtime folder.
std::string FifoPath(const char* name);

// A write to a pipe whose reader has gone must fail with EPIPE, not end the process.
void IgnoreBrokenPipe();

// Closes a descriptor of a pipe end unless it is one of the process's own standard
// handles, and marks the end absent.
void CloseEnd(int* end);

}  // namespace osdetail
