#pragma once
// Whether this process has been asked to end (SIGTERM or SIGINT). The window layer's
// handler notes the request at the moment the signal comes, before its event loop hears
// it; a wait on another process that blocks the thread which would hear it (the window
// thread waiting for the main program, say) looks here and gives up, so the program ends
// as soon as asked, whatever it waits for.

namespace platform {

// Safe inside a signal handler.
void NoteEndRequested();
bool EndRequested();

namespace testing {
// Forgets the request, so the next test starts as a program does.
void ForgetEndRequested();
}  // namespace testing

}  // namespace platform
