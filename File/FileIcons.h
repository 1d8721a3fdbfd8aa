#pragma once
// The recording window's pictures, kept under their resource numbers.

#include "platform/ui/Types.h"

constexpr UINT IDR_MAINFRAME = 128;  // the program's own picture (title bar, task bar, minimised)
constexpr UINT IDI_RECORD = 137;
constexpr UINT IDI_PAUSE = 138;
constexpr UINT IDI_STOP = 139;
constexpr UINT IDI_NO_PAUSE = 141;  // a format whose continuous files cannot pause
constexpr UINT IDI_TRACKER = 153;   // the "s" button of the video-tracking program

// Draws and keeps the pictures (once per process).
void RegisterFileIcons();
