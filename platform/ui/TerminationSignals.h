#pragma once
// SIGTERM and SIGINT close a program the way its close command does, without
// questions (as when the desktop session ends), so what it holds is always released.
//
// Every program gets CloseMainWindow as its handler when its application starts (CWinApp);
// a program whose close takes more than its main window's close box installs its own.

#include <functional>

// Installs the handler, which runs on the GUI thread, once per signal that arrives.
// Call after the application object exists; a later call replaces the handler.
void CloseOnTerminationSignals(std::function<void()> close);

// The close box of the program: the modal boxes open over its main window go first, each
// as its own close box (or Escape) ends it; once their loops have returned, the dialogs
// open beside it get WM_CLOSE, then the main window does. A main window run modally is
// closed the same way.
void CloseMainWindow();
