#pragma once
// A FIFO for the tests of file readers: a reader that opens it as a file must come back
// at once, without a writer. When it does not, the test opens the other end itself, so
// a blocked reader is released and the test fails instead of hanging.

#include <functional>
#include <string>

namespace platform::testing {

// Makes a FIFO at `path`.
bool MakeFifo(const std::string& path);

// Runs `read` (which reads the FIFO at `path`) on a thread of its own: true when it came
// back by itself within a generous limit.
bool ReturnsWithoutAWriter(const std::string& path, const std::function<void()>& read);

}  // namespace platform::testing
