#pragma once
// Attaching a window program to the main program's instance, with the message box its
// description asks for while that fails: "Unable to open the Nexora Application!" with
// the exclamation icon and
//   MB_RETRYCANCEL: Retry tries again, Cancel gives up (the programs' start: a program
//                   that gives up ends with COvoApp::kExitStartRefused);
//   MB_OK:          told once, no retry (the dialogs library, which tries again at the
//                   next dialog instead).
// `caption` null: the application's name. With no display nobody can answer: the box
// takes Cancel (MessageBox.h), so the program says once that it could not attach and ends.

#include "platform/ui/Types.h"

constexpr const char kAttachFailedText[] = "Unable to open the Nexora Application!";

// True once attached; false when the box's answer gave up.
bool AttachWithBox(unsigned instance, const char* caption, UINT buttons);

