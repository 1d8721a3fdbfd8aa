#pragma once
// SIGTERM and SIGINT close a program the way its close command does, without
// questions (as when the desktop session ends), so what it holds is always released.

#include <functional>

// Installs the handler, which runs on the GUI thread, once per signal that arrives.
// Call after the application object exists; a later call replaces the handler.
void CloseOnTerminationSignals(std::function<void()> close);
