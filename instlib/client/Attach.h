#pragma once
// How a client program attaches to the main program's instance: qzOpen in attach mode,
// and while that fails the program's own answer to "try again?" (a Retry/Cancel box in
// the window programs, see instlib/app/AttachBox.h).

#include <functional>

namespace instlib::client {

// True once the process is attached to `instance`; false when `retry` said no after a
// failed attempt, or the process was asked to end (platform/kernel/EndRequest.h). `retry`
// is asked once after each failure.
bool AttachInstance(unsigned instance, const std::function<bool()>& retry);

}  // namespace instlib::client
