#pragma once
// The two programs of the input watch, as their resources tell them apart: which inputs
// they watch, their frame values and their dialog template.

#include "platform/ui/Dialog.h"
#include "utilities/frame/SingleDialogProgram.h"
#include "utilities/inputwatch/core/InputWatch.h"

struct InputWatchProgram {
  inputwatch::WatchedInput input;
  SingleDialogProgram program;
  const DialogTemplate& dialogTemplate;
};

// Linewarden: the last byte of a serial input (launcher number 18).
extern const InputWatchProgram kLinewardenProgram;
// Pinwarden: the last word of a parallel digital input (launcher number 7).
extern const InputWatchProgram kPinwardenProgram;

// The two texts of the dialog.
constexpr int IDC_HEX_TEXT = 1000;
constexpr int IDC_BIT_TEXT = 1001;
