#pragma once
// The digital-output program's numbers and texts.

#include "utilities/frame/SingleDialogProgram.h"

// Launcher number 19; one copy per instance.
constexpr SingleDialogProgram kPinwriterProgram{
    .name = "Pinwritr",
    .singleCopy = true,
    .attachCaption = "Pinwriter Error",
    .workspaceKind = 19,
    .aboutEntry = "&About Pinwriter...",
    .aboutLine = "Digital Output",
};

constexpr const char kPinwriterTitle[] = "Digital Outputs";

// The On and Off radios of outputs 1 to 4: On of output k is 1000 + 2k, its Off 1001 + 2k.
constexpr int IDC_OUTPUT1_ON = 1002;
constexpr int IDC_OUTPUT4_OFF = 1009;
constexpr int OnRadioOf(int output) { return 1000 + 2 * output; }
constexpr int OffRadioOf(int output) { return 1001 + 2 * output; }
constexpr int OutputOfRadio(int id) { return (id - 1000) / 2; }
constexpr bool IsOnRadio(int id) { return id % 2 == 0; }
